// The mixer window's menu commands with their check marks, Option or Control
// with a digit, the keys, paste and delete, and what the Preferences
// dialog's changes do.
#include "ControlsFixture.h"

#include "mixer/core/MixerMatrix.h"
#include "mixer/remote/MidiHub.h"

#include <QFileDialog>

using namespace controlstest;

namespace {

// Drives the mixer window through its MenuBar, KeyDown and DialogCallback entry points and checks
// what each leaves behind: the mixer's own fields, process-wide settings such as LinkFaders,
// stored preferences, menu check marks and the gains on the simulated card. A test body first
// calls open(), which builds and shows the window, and then sends commands. Copy, paste and delete
// act on strips chosen beforehand by clicks on their names. The settings outlive a test, so
// TearDown puts them back to 0. The helper here turns a command code into text for failure
// messages.
std::string name(UInt32 command)
{
    // The first character sits in the highest byte, so 0x6C696E6B reads back as "link"; the final
    // 0 ends the string.
    const char c[5] = {char(command >> 24), char(command >> 16), char(command >> 8), char(command), 0};
    return c;
}

} // namespace

class Commands : public ControlsFixture {
protected:
    void SetUp() override
    {
        openShellResources();
        // A failed assertion here keeps the test body from running, so menuBarItem lookups never
        // start without a menu bar.
        ASSERT_EQ(SetMenuBarFromNib(nibRef, CFSTR("MenuBar")), noErr);
        midiHub = &hub;
    }
    void TearDown() override
    {
        // The hub is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        midiHub = nullptr;
        // A toggle left on would start the next test inverted: 'emid' is expected to store 1 on
        // its first use.
        EnableMidi = DeactivateMidi = IgnorePosition = LinkFaders = 0;
        ControlsFixture::TearDown();
    }
    // Selects a strip by a click on its name field.
    void clickName(int n)
    {
        slider& s = strip(n);
        press(s.x + 10, s.y + s.nameY + 5);
    }
    MidiHub hub{midi_callback};
};

TEST_F(Commands, TogglesFlipAndCheckTheirMenuItems)
{
    open(2);
    const struct {
        UInt32 command;
        std::function<int()> state;
    } toggles[] = {
        {'inpu', [&] { return mixer->showInputs; }}, {'play', [&] { return mixer->showPlaybacks; }},
        {'outp', [&] { return mixer->showOutputs; }}, {'subm', [&] { return mixer->submixView; }},
        {'igno', [] { return IgnorePosition; }},      {'link', [] { return LinkFaders; }},
        {'emid', [] { return EnableMidi; }},           {'dmid', [] { return DeactivateMidi; }},
    };
    for (const auto& t : toggles) {
        // Read instead of assumed, because the toggles don't share one starting value: showInputs
        // begins on, the MIDI settings begin at 0.
        const int before = t.state();
        mixer->MenuBar(int(t.command));
        // !before is 0 or 1, so a toggle that stored some other non-zero value would fail here.
        EXPECT_EQ(t.state(), !before) << name(t.command);
        EXPECT_EQ(menuBarItem(t.command)->isChecked(), t.state() != 0) << name(t.command);
        mixer->MenuBar(int(t.command));
        EXPECT_EQ(t.state(), before) << name(t.command);
        EXPECT_EQ(menuBarItem(t.command)->isChecked(), before != 0) << name(t.command);
    }
}

TEST_F(Commands, RowCommandsRelayTheWindowAndMidiCommandsAreStored)
{
    open(2);
    mixer->MenuBar('outp');
    // One row is 253 high: 506 is two rows, and the next command leaves a single one.
    EXPECT_EQ(mixer->docHeight, 506);
    mixer->MenuBar('inpu');
    EXPECT_EQ(mixer->docHeight, 253);
    mixer->MenuBar('subm');
    for (int n = 0; n < kChannelStrips; n++)
        ASSERT_EQ(strip(n).bus, mixer->submixBus) << n;
    mixer->MenuBar('emid');
    // Reads the stored preference, not the EnableMidi global, so a toggle that only changed memory
    // would fail.
    EXPECT_EQ(ReadReg("Enable MIDI", 0), 1);
    mixer->MenuBar('dmid');
    EXPECT_EQ(ReadReg("Deactivate MIDI", 0), 1);
    mixer->MenuBar('emid');
    EXPECT_EQ(ReadReg("Enable MIDI", 0), 0);
    EXPECT_EQ(hub.connected, 0) << "no surface without JACK";
}

TEST_F(Commands, MixeMatxAndTheCloseBoxShowAndHide)
{
    open(2);
    mixer->MenuBar('mixe');
    EXPECT_EQ(mixer->hidden, 1);
    EXPECT_FALSE(menuBarItem('mixe')->isChecked());
    mixer->MenuBar('mixe');
    EXPECT_EQ(mixer->hidden, 0);
    EXPECT_TRUE(menuBarItem('mixe')->isChecked());
    mixer->MenuBar('matx');
    EXPECT_EQ(mixer->matrix->hidden, 0);
    EXPECT_TRUE(menuBarItem('matx')->isChecked());
    // Sent to the mixer window, 'quit' hides that window alone; the matrix keeps its own hidden
    // flag and still answers 'matx' afterwards.
    mixer->MenuBar('quit'); // the mixer window's close box
    EXPECT_EQ(mixer->hidden, 1);
    EXPECT_EQ(mixer->matrix->hidden, 0);
    mixer->MenuBar('matx');
    EXPECT_EQ(mixer->matrix->hidden, 1);
    EXPECT_FALSE(menuBarItem('matx')->isChecked());
}

TEST_F(Commands, ActivationMakesTheWindowsCardTheActiveOne)
{
    open(2);
    // Any card but this window's own, so that only the activation can bring gCard to 0.
    gCard = 2;
    mixer->matrix->MenuBar(kActivateCommand);
    EXPECT_EQ(gCard, 0);
}

TEST_F(Commands, OptionOrControlWithADigitPressesAPresetButton)
{
    open(2);
    mixer->MenuBar(kDigitCommand + 3);
    EXPECT_EQ(mixer->currentPreset, 3);
    // loadDefaults holds the number of the factory routing that was loaded, or 0 when the preset
    // came from its file.
    EXPECT_EQ(mixer->loadDefaults, 3) << "no file yet: its factory routing";
    EXPECT_EQ(mixer->buttons[8].state, 1);

    mixer->MenuBar('link'); // a change to store
    // With the store button pressed, the next digit saves into that preset instead of loading it,
    // and storeMode falls back to 0.
    pressButton(kStoreButton);
    mixer->MenuBar(kDigitCommand + 3);
    EXPECT_EQ(mixer->storeMode, 0);

    // Leaves preset 3 and returns, so that it is really loaded again, now from the file just
    // stored.
    mixer->MenuBar(kDigitCommand + 1);
    EXPECT_EQ(mixer->currentPreset, 1);
    mixer->MenuBar(kDigitCommand + 3);
    EXPECT_EQ(mixer->loadDefaults, 0) << "its file now";
    heldKeys = kControlKey;
    mixer->MenuBar(kDigitCommand + 3);
    EXPECT_EQ(mixer->loadDefaults, 3) << "Control held: the factory routing";
    heldKeys = 0;
    mixer->MenuBar(kDigitCommand + 8);
    EXPECT_EQ(mixer->currentPreset, 8);
    // Presets end at 8, so digit 9 must leave the current one alone, as must the two commands
    // after it.
    mixer->MenuBar(kDigitCommand + 9);
    mixer->MenuBar('mspr');
    mixer->MenuBar('flas');
    EXPECT_EQ(mixer->currentPreset, 8) << "ignored";
}

TEST_F(Commands, KeysSetMeterBitsAndTheMuteMaster)
{
    open(2);
    const struct {
        char key;
        uint32_t set, cleared;
    } keys[] = {
        {'0', 1u << 18, 0}, {'3', 0, 1u << 18}, {'4', 1u << 19, 0}, {'6', 0, 1u << 19},
        {'R', 1u << 20, 0}, {'E', 0, 1u << 20}, {'r', 1u << 20, 0}, {'e', 0, 1u << 20},
    };
    for (const auto& k : keys) {
        // Starts from the opposite of the expected result, so the key must change its own bit and
        // no other: '0' takes 0 to 0x00040000, '3' takes all ones to 0xFFFBFFFF.
        mixer->options = k.set ? 0 : 0xFFFFFFFF;
        mixer->KeyDown(k.key);
        EXPECT_EQ(mixer->options, k.set ? k.set : ~k.cleared) << k.key;
    }
    // Bit 19 is clear in this value, so the '4' sent to the hidden window below would show as
    // 0x01FC0000 if it were taken.
    mixer->options = 0x01F40000;
    for (char other : {'1', 'x', '/', ' ', char(0xE9)})
        mixer->KeyDown(other);
    EXPECT_EQ(mixer->options, 0x01F40000u);
    const int master = mixer->buttons[kMuteMasterButton].state;
    mixer->KeyDown('M');
    EXPECT_EQ(mixer->buttons[kMuteMasterButton].state, !master);
    mixer->matrix->KeyDown('m'); // the matrix window hands keys on
    EXPECT_EQ(mixer->buttons[kMuteMasterButton].state, master);
    mixer->MenuBar('mixe');
    mixer->KeyDown('4');
    EXPECT_EQ(mixer->options, 0x01F40000u) << "a hidden window takes no keys";
}

TEST_F(Commands, DialogCommandsOpenTheirDialogs)
{
    open(2);
    mixer->monitor.mainDim = 42;
    bool levelSetup = false, preferences = false;
    // Queued before the command because the dialog runs its own event loop inside MenuBar; the
    // timer fires in that loop and closes the window, which lets MenuBar return.
    QTimer::singleShot(0, [&] {
        levelSetup = QApplication::activeModalWidget() == tw::widgetOf(SetupWindow);
        closeWindow(SetupWindow);
    });
    mixer->MenuBar('pref');
    EXPECT_TRUE(levelSetup);
    // The dialog edits through this pointer, so it has to lead to this mixer's options.
    EXPECT_EQ(pOptions, &mixer->options);
    QTimer::singleShot(0, [&] {
        preferences = QApplication::activeModalWidget() == tw::widgetOf(PreferencesWindow);
        closeWindow(PreferencesWindow);
    });
    mixer->MenuBar('prf2');
    EXPECT_TRUE(preferences);
    EXPECT_EQ(mixer->monitorApplied.mainDim, 42);
    // No timer is needed: the About window isn't modal, and MenuBar returns while it is still
    // shown.
    mixer->MenuBar('abou');
    EXPECT_TRUE(IsWindowVisible(AboutWindow));
    closeWindow(AboutWindow);
    EXPECT_FALSE(IsWindowVisible(AboutWindow)) << "its close box hides it";
}

TEST_F(Commands, CancelledFileDialogsChangeNothing)
{
    open(2);
    mixer->currentPreset = 4;
    mixer->modified = 1;
    for (UInt32 command : {'open', 'svas', 'oppr', 'sapr'}) {
        bool asked = false;
        // Rejecting the dialog from inside its event loop is what lets MenuBar return; asked also
        // proves that a file dialog came up at all.
        QTimer::singleShot(0, [&] {
            auto dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            asked = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        mixer->MenuBar(int(command));
        EXPECT_TRUE(asked) << name(command);
        EXPECT_EQ(mixer->currentPreset, 4) << name(command);
        EXPECT_EQ(mixer->modified, 1) << name(command);
    }
}

TEST_F(Commands, PasteCopiesAChannelStripWithItsGainsAndPhase)
{
    open(2);
    slider& from = strip(3);
    for (int b = 0; b < kBuses; b++) {
        // Every bus gets its own position and pan, so a paste that mixed up buses would show.
        // Normalised positions are fractions of the full travel of 1096.
        from.pos[b] = int16_t(100 + b);
        from.posNorm[b] = (100 + b) / 1096.0;
        from.pan[b] = int16_t(10 + b);
    }
    // gainMatrix holds 52 channels per output row, so a channel strip's sends lie 52 apart.
    for (int r = 0; r < 28; r++)
        mixer->hardware.gainMatrix[r * 52 + 3] = 1000 + r;
    // The top bit marks inverted phase and the rest is the magnitude, here 2000.
    mixer->hardware.gainMatrix[5 * 52 + 3] = int32_t(0x80000000u | 2000);
    clickName(3);
    mixer->MenuBar('copy');
    EXPECT_EQ(mixer->copySource, 3);
    clickName(7);
    EXPECT_EQ(mixer->pasteTarget, 7);
    writes();
    mixer->MenuBar('past');
    for (int b = 0; b < kBuses; b++) {
        EXPECT_EQ(strip(7).pos[b], 100 + b);
        EXPECT_EQ(strip(7).pan[b], 10 + b);
    }
    for (int r = 0; r < 28; r++)
        EXPECT_EQ(mixer->hardware.gainMatrix[r * 52 + 7], mixer->hardware.gainMatrix[r * 52 + 3]) << r;
    // The card holds the inverted gain as a 16-bit two's complement number, 65536 - 2000 = 63536.
    EXPECT_EQ(cardGain(5 * 52 + 7), 0x10000 - 2000) << "the phase bit travels: the register half holds -2000";
    EXPECT_EQ(mixer->modified, 1);
}

TEST_F(Commands, PasteBetweenOutputsCopiesEverySendAndTheFader)
{
    open(2);
    strip(52).pos[0] = 1096;
    strip(52).posNorm[0] = 1.0;
    // Strips from 52 on are outputs, so 60 is output 8, row 8 of the matrix. Its fader starts
    // elsewhere than the source's to make the copy visible.
    strip(60).pos[0] = 856;
    strip(60).posNorm[0] = 856 / 1096.0;
    for (int c = 0; c < kChannelStrips; c++)
        mixer->hardware.gainMatrix[0 * 52 + c] = 300 * c;
    clickName(52);
    mixer->MenuBar('copy');
    clickName(60);
    mixer->MenuBar('past');
    EXPECT_EQ(strip(60).pos[0], 1096);
    for (int c = 0; c < kChannelStrips; c++)
        EXPECT_EQ(mixer->hardware.gainMatrix[8 * 52 + c], 300 * c) << c;
    EXPECT_EQ(cardGain(8 * 52 + 51), 300 * 51);
}

TEST_F(Commands, PasteFromAnInputToAnOutputDoesNothing)
{
    open(2);
    mixer->hardware.gainMatrix[4] = 5000;
    clickName(4);
    mixer->MenuBar('copy');
    clickName(52);
    EXPECT_EQ(mixer->pasteTarget, -1) << "no target of another kind";
    writes();
    // Sets the pair a click refuses, to reach the check inside Copy itself.
    mixer->copySource = 4;
    mixer->pasteTarget = 52;
    mixer->Copy();
    EXPECT_EQ(writes(), json::array());
    // Taking target 52 for a channel of output 0 would land in cell 0 * 52 + 52, which is this
    // one.
    EXPECT_EQ(mixer->hardware.gainMatrix[52 * 1], 0);
}

TEST_F(Commands, DeleteClearsAStripsSends)
{
    open(2);
    for (int r = 0; r < 28; r++)
        mixer->hardware.gainMatrix[r * 52 + 5] = 700;
    strip(5).pos[2] = 900;
    strip(5).pan[2] = 40;
    clickName(5);
    mixer->MenuBar('dele');
    for (int r = 0; r < 28; r++)
        EXPECT_EQ(mixer->hardware.gainMatrix[r * 52 + 5], 0) << r;
    EXPECT_EQ(strip(5).pos[2], 0);
    EXPECT_EQ(strip(5).pan[2], 40) << "pans stay";

    // For an output, delete clears a row and not a column: strip 61 is output 9, cells 468 to 519.
    for (int c = 0; c < kChannelStrips; c++)
        mixer->hardware.gainMatrix[9 * 52 + c] = 400;
    strip(61).pos[0] = 1096;
    clickName(61);
    mixer->MenuBar('dele');
    EXPECT_EQ(strip(61).pos[0], 0);
    for (int c = 0; c < kChannelStrips; c++)
        EXPECT_EQ(mixer->hardware.gainMatrix[9 * 52 + c], 0) << c;
    EXPECT_EQ(mixer->hardware.gainMatrix[8 * 52 + 1], 0);
}

TEST_F(Commands, ANewTalkbackInputTakesTheTalkbackLevel)
{
    for (bool submix : {false, true}) {
        // Restarts the fixture by hand so that the second view gets a fresh mixer.
        TearDown();
        SetUp();
        open(2);
        mixer->submixBus = 4;
        mixer->submixView = submix;
        mixer->monitor.talkbackInput = 3;
        strip(3).set_bus(kPseudoBus);
        strip(3).pos[kPseudoBus] = 700;
        // Makes the old settings the applied ones, so the move from input 3 to 5 is the only
        // difference DialogCallback finds.
        mixer->monitorApplied = mixer->monitor;
        mixer->monitor.talkbackInput = 5;
        mixer->DialogCallback();
        EXPECT_EQ(mixer->monitor.talkbackLevel, 700);
        EXPECT_EQ(strip(5).pos[kPseudoBus], 700);
        EXPECT_EQ(strip(5).bus, kPseudoBus);
        // The strip that gives up talkback returns to the bus of the current view: the submix bus
        // 4, or 0 outside the submix view.
        EXPECT_EQ(strip(3).bus, submix ? 4 : 0);
        EXPECT_EQ(mixer->monitorApplied.talkbackInput, 5);
    }
}

TEST_F(Commands, DimChangesResendTheirBusesOnlyWhileTheirButtonIsOn)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(6).move_slider1(856, true);
    mixer->monitorApplied = mixer->monitor;
    mixer->monitor.mainDim = 50;
    mixer->monitor.mainDimGain = 0.5f;
    mixer->DialogCallback();
    EXPECT_EQ(cardGain(6), 16384) << "dim is off";
    mixer->buttons[kDimButton].state = 1;
    // A second change gives the callback something new to apply, since setting the button's state
    // sends nothing. The gain then falls by mainDimGain, 16384 * 0.5 = 8192.
    mixer->monitor.mainDim = 60;
    mixer->DialogCallback();
    EXPECT_EQ(cardGain(6), 8192);
}
