// The surface mapping on a live mixer window of a simulated card, with a hub
// that has its source but no destination (as with "No MIDI Out"): what the
// window would send lands in the hub's caches and LCD queue, where the tests
// read it.
#include "MixerFixture.h"

#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Preferences.h"

#include <QCoreApplication>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using namespace mixertest;

namespace {

// Marks a cache entry for which nothing has been sent. The helpers below test for it first,
// because its upper half shifted down would read as the value 65535.
constexpr unsigned kNoWord = 0xFFFFFFFF;

// Packs a MIDI message with the status in the low byte, data1 in bits 8 to 15 and data2 in bits 16
// to 23. word(0xE2, 0x40, 0x5A) is 0x5A40E2, the literal that the last test passes to
// midi_callback.
unsigned word(unsigned status, unsigned data1, unsigned data2) { return status | data1 << 8 | data2 << 16; }

// The hub, the MIDI switches and the active card are globals shared with the window under test.
// open() sets them up and TearDown puts them back, so a test may change them freely.
class Surface : public MixerFixture {
protected:
    void SetUp() override { open(0); }
    void TearDown() override
    {
        // The hub is freed before the base fixture's own teardown, and the pointer is nulled so
        // that nothing can reach the freed object.
        delete midiHub;
        midiHub = nullptr;
        EnableMidi = LCDSupport = DeactivateMidi = 0;
        LinkFaders = 0;
        gCard = 0;
        unsetenv("JACK_DEFAULT_SERVER");
        MixerFixture::TearDown();
    }

    // The order matters: the simulated card must exist before the window opens on it, and the hub
    // is created last, so the messages of opening and showing the window do not reach its caches.
    void open(int cardType, const std::string& extra = "")
    {
        // No JACK server: the hub's start finds no client.
        setenv("JACK_DEFAULT_SERVER", "tw-mapping-no-server", 1);
        startDriver(oneCard(cardType, extra));
        makeWindow();
        show();
        gCard = 0;
        EnableMidi = 1;
        midiHub = new MidiHub(midi_callback);
        forgetSent();
        midiHub->connected = 1;
    }

    // The caches as after the hub's start: nothing sent yet.
    void forgetSent()
    {
        midiHub->start();
        // Finding no JACK client, start() leaves the hub unconnected. Words received by an
        // unconnected hub are ignored, so the flag is raised by hand.
        midiHub->connected = 1;
    }

    // Hands the word straight to the window on the test's own thread, past midi_callback and the
    // event queue. ReceivedWordsReachTheActiveCardsWindow covers that longer way.
    void receive(unsigned status, unsigned data1, unsigned data2) { mixer->midiCallback(word(status, data1, data2)); }
    // A Note On with velocity 0 counts as a release in MIDI. Most surface buttons act on this
    // message and not on the press.
    void release(unsigned note) { receive(0x90, note, 0); }
    void press(unsigned note) { receive(0x90, note, 0x7F); }

    // GetIndex skips hidden and disabled strips, so k counts the strips the surface sees, which
    // need not be neighbours in the window.
    slider& bankStrip(int k) { return strip(mixer->GetIndex(mixer->monitor.bankOffset + k)); }
    // What went to the surface last, by kind.
    unsigned fader(int channel) { return midiHub->bendCache[channel - 1]; }
    // Returns the value byte of the last ring message for a channel from 1 to 8, or -1 if none was
    // sent.
    int ring(int channel)
    {
        const unsigned sent = midiHub->cc48Cache[channel - 1];
        return sent == kNoWord ? -1 : int(sent >> 16);
    }
    int ledVelocity(int note)
    {
        const unsigned sent = midiHub->noteCache[note];
        return sent == kNoWord ? -1 : int(sent >> 16);
    }
    // A strip text as an LCD cell shows it: six characters, blanks after.
    static std::string cellText(const char* text, int cell)
    {
        // Cells 0 to 6 are seven characters wide and end in a blank, while the last has six, which
        // makes a row of 7 * 7 + 6 = 55 characters.
        std::string shown(text, std::min<size_t>(std::strlen(text), 6));
        shown.resize(cell == 7 ? 6 : 7, ' ');
        return shown;
    }
    std::string queuedText(int cell)
    {
        if (midiHub->lcdQueueLength[cell] == 0)
            return "<none>";
        // The text begins at byte 7 of the queued message. Its length is given explicitly because
        // a string built from the bare pointer would read on to the next zero byte.
        const unsigned char* text = midiHub->lcdQueue[cell] + 7;
        return std::string(reinterpret_cast<const char*>(text), cell == 7 ? 6 : 7);
    }
};

// maxIndex is the highest bank offset, the place of the first strip in the last full bank. Type 0
// at speed 0 has 80 strips, so its last bank starts at 72.
struct MaxIndexCase {
    int cardType;
    int speedMode;
    uint32_t statusHigh;
    int maxIndex;
};

TEST_F(Surface, TheBankEndsWithTheCardsStrips)
{
    // In these rows the two status bits matter for type 3: at speed 0 it ends at 40 with both
    // clear and at 28 with both set. Type 4 gives 15 either way.
    const uint32_t bothSet = 0x30000000;
    const MaxIndexCase cases[] = {
        {0, 0, 0, 72},       {0, 1, 0, 36},      {0, 2, 0, 36},      {2, 0, 0, 70},       {2, 2, 0, 34},
        {3, 0, bothSet, 28}, {3, 0, 0, 40},      {3, 2, 0, 16},      {3, 1, 0x10000000, 20}, {3, 1, 0x20000000, 24},
        {4, 0, 0, 15},       {4, 2, bothSet, 15}, {1, 0, 0, 48},     {1, 1, 0, 36},       {7, 0, 0, 48}};
    for (const MaxIndexCase& c : cases) {
        // MaxIndex works from these fields at each call, so overwriting them tries every card type
        // without opening a new driver and window.
        mixer->hardware.cardType = c.cardType;
        mixer->hardware.speedMode = c.speedMode;
        mixer->hardware.statusHigh = c.statusHigh;
        EXPECT_EQ(mixer->MaxIndex(), c.maxIndex) << "type " << c.cardType << " speed " << c.speedMode << " status "
                                                 << std::hex << c.statusHigh;
    }
}

TEST_F(Surface, BankStripsAreTheShownEnabledStripsInOrder)
{
    // Places 0 to 79 name strips, and 80 is the answer for a place outside them, on either side.
    EXPECT_EQ(mixer->GetIndex(0), 0);
    EXPECT_EQ(mixer->GetIndex(79), 79);
    EXPECT_EQ(mixer->GetIndex(80), 80);
    EXPECT_EQ(mixer->GetIndex(-1), 80);
    EXPECT_EQ(mixer->NumInputs(), 26);
    strip(3).shown = 0;
    strip(4).disabled = 1;
    // With strips 3 and 4 skipped, the fourth place falls to strip 5. Both were inputs, so the
    // input count drops from 26 to 24.
    EXPECT_EQ(mixer->GetIndex(3), 5);
    EXPECT_EQ(mixer->NumInputs(), 24);
    mixer->monitor.bankOffset = 2;
    // The offset counts usable strips too. From offset 2 the bank holds strips 2 and 5 to 11,
    // which get markers 1 to 8; strips outside the bank get 0.
    mixer->SetMarker();
    EXPECT_EQ(strip(2).marker, 1);
    EXPECT_EQ(strip(5).marker, 2);
    EXPECT_EQ(strip(3).marker, 0);
    EXPECT_EQ(strip(11).marker, 8);
    EXPECT_EQ(strip(12).marker, 0);
    EXPECT_EQ(strip(0).marker, 0);
}

// The bank offsets before and after the release of one button's note.
struct BankCase {
    const char* what;
    int from;
    unsigned note;
    int to;
};

TEST_F(Surface, BankButtonsMoveTheBankWithinItsEnds)
{
    const int max = mixer->MaxIndex();
    // Bank and cursor left or right move by 8, channel and transport buttons by 1, and Track, Send
    // and cursor up or down by 26, the number of inputs. Results are held between 0 and max: 5 - 8
    // gives 0, and max - 3 + 8 gives max.
    const BankCase cases[] = {{"Bank Right near the end", max - 3, 47, max}, {"Bank Left near the start", 5, 46, 0},
                              {"Bank Right", 0, 47, 8},                      {"cursor Right", 0, 99, 8},
                              {"Channel Right", 3, 49, 4},                   {"Fast Forward", 3, 92, 4},
                              {"Channel Left at 0", 0, 48, 0},               {"Rewind", 3, 91, 2},
                              {"Track", 0, 40, 26},                          {"cursor Down", 10, 97, 36},
                              {"Send", 30, 41, 4},                           {"cursor Up beyond 0", 10, 96, 0},
                              {"cursor Left", 9, 98, 1},                     {"Channel Right at the end", max, 49, max}};
    for (const BankCase& c : cases) {
        mixer->monitor.bankOffset = c.from;
        // Writing the offset directly leaves the markers behind, so they are brought in line
        // first. The release must then move them itself, which the marker check below confirms.
        mixer->SetMarker();
        release(c.note);
        EXPECT_EQ(mixer->monitor.bankOffset, c.to) << c.what;
        EXPECT_EQ(bankStrip(0).marker, 1) << c.what;
    }
    // A press moves nothing.
    mixer->monitor.bankOffset = 0;
    press(47);
    EXPECT_EQ(mixer->monitor.bankOffset, 0);
}

TEST_F(Surface, BankRightSendsTheNewBank)
{
    LCDSupport = 1;
    mixer->buttons[kMuteMasterButton].state = 1;
    strip(9).move_slider1(400, true);
    strip(10).move_slider2(0, true);
    strip(11).set_mute();
    // Clears the traces of the moves above, so that whatever is read below was sent by the bank
    // change.
    forgetSent();
    release(47);
    ASSERT_EQ(mixer->monitor.bankOffset, 8);
    EXPECT_EQ(strip(8).marker, 1);
    EXPECT_EQ(strip(0).marker, 0);
    // A fader position is ten bits: the low three go into bits 4 to 6 of data1 and the upper seven
    // into data2. The highest, 1023, is sent as 0x70, 0x7F.
    const unsigned v = unsigned(strip(9).posNorm[strip(9).bus] * 1023 + 0.5);
    EXPECT_EQ(fader(2), word(0xE1, (v & 7) << 4, v >> 3));
    EXPECT_EQ(ring(3), 1);
    EXPECT_EQ(ledVelocity(16 + 3), 0x7F) << "MUTE 4 lights for strip 11";
    EXPECT_EQ(ledVelocity(16), 0);
    EXPECT_EQ(queuedText(1), cellText(strip(9).valueText, 1));
    // The five panel LEDs.
    for (int note : {44, 43, 93, 94, 42})
        EXPECT_NE(ledVelocity(note), -1) << note;
}

TEST_F(Surface, AChannelFaderMovesItsBankStrip)
{
    mixer->monitor.bankOffset = 4;
    mixer->SetMarker();
    // Status 0xE2 is the third channel, so with the bank at 4 it drives strip 4 + 2 = 6.
    slider& s = strip(6);
    // Its bus's outputs at 0 dB, so that a gain shows.
    strip(52 + 2 * s.bus).move_slider1(856, true);
    strip(53 + 2 * s.bus).move_slider1(856, true);
    receive(0xE2, 0x40, 0x5A);
    // 0x5A << 3 is 720 and 0x40 >> 4 is 4, together 724 of 1023. On the slider's scale of 1096
    // that rounds to 776.
    EXPECT_DOUBLE_EQ(s.posNorm[s.bus], 724.0 / 1023.0);
    EXPECT_EQ(s.pos[s.bus], short(std::trunc(724.0 / 1023.0 * 1096 + 0.5)));
    EXPECT_EQ(mixer->modified, 1);
    EXPECT_EQ(strip(7).pos[strip(7).bus], 0) << "the partner stays";
    // Its gains reach the card.
    const int bus = s.bus;
    // A bus has 104 entries in the matrix, two runs of 52 with input 6 at the same place in each.
    // The OR accepts a gain in either run.
    EXPECT_NE(mixer->hardware.gainMatrix[bus * 104 + 6] | mixer->hardware.gainMatrix[bus * 104 + 52 + 6], 0);
    // With Link Faders the partner follows.
    LinkFaders = 1;
    receive(0xE2, 0x00, 0x40);
    // 0x40 << 3 is 512. Strip 7 gets the position of strip 6, although the message named strip 6
    // alone.
    EXPECT_EQ(strip(7).posNorm[strip(7).bus], 512.0 / 1023.0);
}

TEST_F(Surface, TheMasterFaderMovesTheMainMonitorOutputs)
{
    const int bus = mixer->GetBusIndex(kMainBusButton);
    // Strips 52 to 79 are the outputs, two to a bus, so 13 is the last bus for which 53 + 2 * bus
    // is still a strip.
    ASSERT_LE(bus, 13);
    receive(0xE8, 0x70, 0x7F);
    EXPECT_DOUBLE_EQ(strip(52 + 2 * bus).posNorm[0], 1.0);
    EXPECT_DOUBLE_EQ(strip(53 + 2 * bus).posNorm[0], 1.0);
    // The master level is also accepted as controller 7, which has seven bits, so 0x40 is 64 of
    // 127.
    receive(0xB0, 0x07, 0x40);
    EXPECT_DOUBLE_EQ(strip(52 + 2 * bus).posNorm[0], 64.0 / 127.0);
    // And back: the left output of the main monitor bus drives the master fader.
    forgetSent();
    strip(52 + 2 * bus).move_slider1_float(1.0, true);
    // One move goes out in both forms, as a pitch bend on channel 9 and as controller 7, each at
    // its own full scale.
    EXPECT_EQ(fader(9), word(0xE8, 0x70, 0x7F));
    EXPECT_EQ(midiHub->cc7Cache, word(0xB0, 0x07, 0x7F));
}

TEST_F(Surface, VPotsTurnThePans)
{
    slider& s = strip(2);
    s.move_slider2(112, true);
    const int before = s.pan[s.bus];
    // Bit 6 gives the direction and the low bits the number of clicks, each worth two pan units.
    // 0x43 is three clicks left, so -6; 0x05 is five clicks right, +10 from there, which ends at
    // +4.
    receive(0xB0, 0x12, 0x43);
    EXPECT_EQ(s.pan[s.bus], before - 6);
    receive(0xB0, 0x12, 0x05);
    EXPECT_EQ(s.pan[s.bus], before + 4);
    EXPECT_EQ(mixer->modified, 1);
    // Pushing the V-Pot centres it.
    release(32 + 2);
    EXPECT_EQ(s.pan[s.bus], 112);
    // Output strips have no pan.
    mixer->monitor.bankOffset = 52;
    mixer->SetMarker();
    receive(0xB0, 0x10, 0x05);
    EXPECT_EQ(strip(52).pan[0], 0);
}

TEST_F(Surface, RingsShowThePan)
{
    // The exact centre, 112, shows 0. Other pans fall into eleven parts of 0 to 224, each about
    // 20.45 wide, so 20 is still in part 1 and 21 in part 2, while 113 lands in part 6.
    const std::pair<short, int> rings[] = {{112, 0}, {0, 1}, {224, 11}, {20, 1}, {21, 2}, {200, 10}, {113, 6}};
    for (const auto& [pan, expected] : rings) {
        strip(1).move_slider2(pan, true);
        EXPECT_EQ(ring(2), expected) << pan;
    }
    mixer->monitor.bankOffset = 72;
    mixer->SetMarker();
    mixer->vpot_led(72, 0);
    EXPECT_EQ(ring(1), 0) << "an output strip shows no pan";
}

// The channel buttons come in groups of eight notes: rec from 0, solo from 8, mute from 16, select
// from 24 and V-Pot push from 32. The place within the group picks the strip of the bank.
TEST_F(Surface, ChannelButtonsActOnReleaseOnly)
{
    press(16);
    EXPECT_EQ(strip(0).flags & kMuteFlag, 0);
    release(16);
    EXPECT_EQ(strip(0).flags & kMuteFlag, kMuteFlag);
    // A real Note Off is a release too, even with a velocity other than 0, so the mute toggles
    // back.
    receive(0x80, 16, 0x40); // Note Off
    EXPECT_EQ(strip(0).flags & kMuteFlag, 0);
    release(8 + 1);
    EXPECT_EQ(strip(1).flags & kSoloFlag, kSoloFlag);
    EXPECT_NE(ledVelocity(9), 0);
    release(24 + 3);
    EXPECT_EQ(strip(3).flags & kSelectedFlag, kSelectedFlag);
    EXPECT_EQ(ledVelocity(27), 0x7F);
    // Mute and solo are for channel strips only.
    mixer->monitor.bankOffset = 52;
    mixer->SetMarker();
    release(16);
    EXPECT_EQ(strip(52).flags & kMuteFlag, 0);
}

TEST_F(Surface, F3PressesPresetThreeOnItsReleaseOnly)
{
    ASSERT_EQ(mixer->currentPreset, 0);
    press(56);
    EXPECT_EQ(mixer->currentPreset, 0);
    EXPECT_EQ(mixer->buttons[8].state, 0);
    release(56);
    EXPECT_EQ(mixer->currentPreset, 3);
    EXPECT_EQ(mixer->buttons[8].state, 1);
    EXPECT_EQ(mixer->buttons[6].state, 0);
}

TEST_F(Surface, PanelButtonNotesPressTheirButtons)
{
    const struct {
        unsigned note;
        int button;
    } cases[] = {{44, 0}, {43, 1}, {94, 22}, {93, 23}, {42, 24}};
    for (const auto& c : cases) {
        // A release toggles the button, so the checks below hold only if it starts switched off.
        ASSERT_EQ(mixer->buttons[c.button].state, 0) << "note " << c.note;
        press(c.note);
        EXPECT_EQ(mixer->buttons[c.button].state, 0) << "a press does nothing: note " << c.note;
        release(c.note);
        EXPECT_EQ(mixer->buttons[c.button].state, 1) << "note " << c.note;
        EXPECT_EQ(ledVelocity(int(c.note)), 0x7F) << "note " << c.note;
        release(c.note);
        EXPECT_EQ(mixer->buttons[c.button].state, 0) << "note " << c.note;
        EXPECT_EQ(ledVelocity(int(c.note)), 0) << "note " << c.note;
    }
    // The first four view buttons choose the monitor slots.
    for (unsigned k = 0; k < 4; k++) {
        // Starts at slot 1 and wraps to slot 0 at the end, so each release asks for a slot other
        // than the one chosen before it.
        release(62 + (k + 1) % 4);
        EXPECT_EQ(mixer->monitorSlot, int((k + 1) % 4));
        // Buttons 18 to 21 exclude each other: the one for the chosen slot is on and the other
        // three are off.
        for (int b = 18; b <= 21; b++)
            EXPECT_EQ(mixer->buttons[b].state, b == 18 + int((k + 1) % 4) ? 1 : 0) << "slot " << (k + 1) % 4;
    }
}

TEST_F(Surface, ShiftMakesSelectSetZeroDecibels)
{
    strip(1).move_slider1(300, true);
    strip(2).move_slider1(300, true);
    press(45);
    EXPECT_EQ(mixer->surfaceShift, 1);
    // Shift holds until its own release, so both selects take it. Each sets its strip to position
    // 856, which is 0 dB, and leaves the selection alone.
    release(24 + 1);
    release(24 + 2);
    EXPECT_EQ(strip(1).pos[strip(1).bus], 856);
    EXPECT_EQ(strip(2).pos[strip(2).bus], 856);
    EXPECT_EQ(strip(1).flags & kSelectedFlag, 0);
    release(45);
    EXPECT_EQ(mixer->surfaceShift, 0);
    release(24 + 1);
    EXPECT_EQ(strip(1).flags & kSelectedFlag, kSelectedFlag);
    // Any velocity but 127 is no shift.
    receive(0x90, 45, 0x40);
    EXPECT_EQ(mixer->surfaceShift, 0);
}

TEST_F(Surface, RecButtonsChooseTheSubmixBusInSubmixView)
{
    release(2);
    // Strip 2 would choose bus 1, so a 0 here shows that the note was ignored.
    EXPECT_EQ(mixer->submixBus, 0) << "not in submix view";
    mixer->submixView = 1;
    mixer->SetBusMode();
    release(5);
    // Two neighbouring strips share a bus, so the strip number is halved and the remainder
    // dropped: strip 5 gives bus 2.
    EXPECT_EQ(mixer->submixBus, 2);
    mixer->monitor.bankOffset = 20;
    mixer->SetMarker();
    release(7); // (20 + 7) mod 26 = 1: strip 1, bus 0
    EXPECT_EQ(mixer->submixBus, 0);
}

TEST_F(Surface, TheLoopProbeComingBackSwitchesTheRemoteOff)
{
    // Stored as 1 first, so that the 0 read below proves the switch-off was saved as well.
    WriteReg("Enable MIDI", 0, 1);
    receive(0x9F, 0x7F, 0x5A);
    EXPECT_EQ(EnableMidi, 0);
    EXPECT_EQ(ReadReg("Enable MIDI", 0), 0);
    EXPECT_EQ(midiHub->connected, 0);
    // Unconnected, nothing is acted on.
    receive(0xE0, 0x70, 0x7F);
    EXPECT_EQ(strip(0).pos[strip(0).bus], 0);
}

// The probe is known by its two data bytes. The channel in the status may differ: 0x9F in the test
// above, 0x90 here.
TEST_F(Surface, AProbeOnAnyChannelCountsButNotWhileUnconnected)
{
    midiHub->connected = 0;
    EnableMidi = 1;
    receive(0x90, 0x7F, 0x5A);
    EXPECT_EQ(EnableMidi, 1);
    midiHub->connected = 1;
    receive(0x90, 0x7F, 0x5A);
    EXPECT_EQ(EnableMidi, 0);
}

TEST_F(Surface, AWindowOfAnotherCardSendsNothing)
{
    // The window belongs to card 0, so making card 1 the active one must silence its strips, its
    // button LEDs and init_controller alike.
    gCard = 1;
    strip(0).move_slider1(500, true);
    strip(1).move_slider2(0, true);
    strip(2).set_mute();
    mixer->button_led(44, 1);
    mixer->init_controller();
    EXPECT_EQ(fader(1), kNoWord);
    EXPECT_EQ(ring(2), -1);
    EXPECT_EQ(ledVelocity(18), -1);
    EXPECT_EQ(ledVelocity(44), -1);
    gCard = 0;
    // LED state 1 is sent as velocity 0x7F and state 0 as velocity 0; a state of 2 goes out as
    // velocity 1.
    mixer->button_led(44, 2);
    EXPECT_EQ(ledVelocity(44), 1) << "any other state blinks";
}

TEST_F(Surface, StripsOutsideTheBankSendNothing)
{
    // The bank starts at 0 and covers strips 0 to 7, so these are the first two beyond it.
    strip(8).move_slider1(500, true);
    strip(9).move_slider2(0, true);
    for (int channel = 1; channel <= 8; ++channel) {
        EXPECT_EQ(fader(channel), kNoWord);
        EXPECT_EQ(ring(channel), -1);
    }
}

TEST_F(Surface, WithLcdSupportValuesAreQueuedForTheSecondRow)
{
    LCDSupport = 1;
    strip(3).move_slider1(856, true);
    strip(3).draw_volume(true);
    EXPECT_EQ(queuedText(3), cellText(strip(3).valueText, 3));
    LCDSupport = 0;
    // The text queued above would still be found here, so the entry is emptied by hand to show
    // that nothing new arrives.
    midiHub->lcdQueueLength[3] = 0;
    strip(3).move_slider1(300, true);
    strip(3).draw_volume(true);
    EXPECT_EQ(queuedText(3), "<none>");
    // Without LCD support, init_controller clears the display.
    mixer->init_controller();
    EXPECT_EQ(queuedText(0), "       ");
    EXPECT_EQ(queuedText(7), "      ");
}

TEST_F(Surface, ActivationStartsAndDeactivationStopsTheHub)
{
    // No JACK server here: starting leaves the hub unconnected, and nothing breaks.
    setenv("JACK_DEFAULT_SERVER", "tw-mapping-no-server", 1);
    midiHub->connected = 0;
    mixer->Activate(true);
    EXPECT_EQ(midiHub->connected, 0);
    midiHub->connected = 1;
    // This setting decides whether going to the background stops the hub, so both values are tried
    // with the hub marked as connected.
    DeactivateMidi = 0;
    mixer->Activate(false);
    EXPECT_EQ(midiHub->connected, 1) << "kept while the application is in the background";
    DeactivateMidi = 1;
    mixer->Activate(false);
    EXPECT_EQ(midiHub->connected, 0);
    unsetenv("JACK_DEFAULT_SERVER");
}

// Follows a word the whole way: midi_callback runs on a receiver thread and posts an event, and
// the handler on the main thread passes the word to the window of the active card.
TEST_F(Surface, ReceivedWordsReachTheActiveCardsWindow)
{
    // midi_callback posts to this queue, so it must be set before the receiver thread starts.
    eventQueue = GetMainEventQueue();
    const EventTypeSpec spec{kEventClassMidi, kEventMidiMessage};
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(NewEventHandlerUPP(MIDIEventHandler), 1, &spec, nullptr, &handler);
    std::thread receiver([] { midi_callback(0x5A40E2); });
    // Joining first means the word has been posted before the main thread starts to wait for its
    // effect.
    receiver.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The event is delivered while events are processed, so the loop runs until the strip has
    // moved, or for five seconds if it does not.
    while (strip(2).pos[strip(2).bus] == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(strip(2).posNorm[strip(2).bus], 724.0 / 1023.0);
    // No window for the active card: the word goes nowhere.
    gMixerWindow[0] = nullptr;
    // If it arrived, this word would set 1020 of 1023, so the unchanged 724 shows it was dropped.
    midi_callback(0x7F40E2);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(strip(2).posNorm[strip(2).bus], 724.0 / 1023.0);
    // The handler is installed for the whole application and would otherwise stay in place after
    // this test.
    RemoveEventHandler(handler);
}

} // namespace
