// The hub without a JACK server: its caches, the LCD messages and queue,
// the words of received packets, the hand-off to the main thread and the
// port menus with nothing to choose from.
#include "mixer/remote/MidiHub.h"

#include "CarbonTestSupport.h"
#include "ConfigFolder.h"
#include "PortMenus.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The hub takes a plain function without a context argument, so the words go to a global that has
// to be cleared before each use.
std::vector<unsigned int> gWords;
void recordWord(unsigned int word) { gWords.push_back(word); }

// A packet list of these packets, one after the other.
struct PacketList {
    // Packets are laid out in place. MIDIPacketNext finds the next one from the length of the
    // current one, so the length must be set before the step. Nothing checks the total against the
    // storage: larger cases need a larger buffer.
    explicit PacketList(const std::vector<Bytes>& packets)
    {
        list = reinterpret_cast<MIDIPacketList*>(storage);
        list->numPackets = 0;
        MIDIPacket* packet = list->packet;
        for (const Bytes& bytes : packets) {
            packet->timeStamp = 0;
            packet->length = uint16_t(bytes.size());
            Byte* data = packet->data;
            // An empty vector may return a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (!bytes.empty())
                std::memcpy(data, bytes.data(), bytes.size());
            ++list->numPackets;
            packet = MIDIPacketNext(packet);
        }
    }
    alignas(8) Byte storage[1024];
    // Points into this object's own storage, so a copy would still refer to the original.
    MIDIPacketList* list;
};

class Hub : public ConfigFolder {
protected:
    void SetUp() override
    {
        ConfigFolder::SetUp();
        // No JACK server: the hub runs unconnected.
        setenv("JACK_DEFAULT_SERVER", "tw-remote-no-server", 1);
        EnableMidi = 1;
        gWords.clear();
    }
    void TearDown() override
    {
        // Stops while the variable still names the missing server, so no start can reach a real
        // one in between.
        hub.stop();
        unsetenv("JACK_DEFAULT_SERVER");
        ConfigFolder::TearDown();
    }

    // Goes by the stored length: after a flush sets that to 0 the result is empty, even if the
    // text is still in the buffer.
    Bytes queued(int cell) const
    {
        return Bytes(hub.lcdQueue[cell], hub.lcdQueue[cell] + hub.lcdQueueLength[cell]);
    }

    MidiHub hub{recordWord};
};

TEST_F(Hub, WithoutAServerItStaysUnconnectedAndSilent)
{
    WriteReg("MIDI input name", "surface out");
    hub.start();
    EXPECT_EQ(hub.client, 0u);
    EXPECT_EQ(hub.connected, 0);
    EXPECT_EQ(hub.source, 0u);
    EXPECT_EQ(hub.destination, 0u);
    EXPECT_EQ(hub.inIndex, kNoEndpoint);
    EXPECT_EQ(hub.outIndex, kNoEndpoint);
    // Sending, printing and stopping twice have to be harmless without a client; reaching the end
    // of the test is the check.
    hub.send_midi(0x7F2A90);
    hub.printxy(0, 0, "Vocals", true);
    hub.stop();
    hub.stop();
}

TEST_F(Hub, StartResetsTheCachesAndTheQueue)
{
    // Fills a cache and a queue cell before the start, so that there is something to reset. A
    // short message uses only the low 24 bits, so 0xFFFFFFFF equals no real word and the first
    // send after a start is never taken for a repeat.
    hub.send_midi(0x7F2A90);
    hub.printxy(3, 1, "Bass", false);
    hub.start();
    for (uint32_t word : hub.noteCache)
        EXPECT_EQ(word, 0xFFFFFFFFu);
    for (uint32_t word : hub.bendCache)
        EXPECT_EQ(word, 0xFFFFFFFFu);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(hub.cc16Cache[k], 0xFFFFFFFFu);
        EXPECT_EQ(hub.cc48Cache[k], 0xFFFFFFFFu);
        EXPECT_EQ(hub.lcdQueueLength[k], 0u);
    }
    EXPECT_EQ(hub.cc7Cache, 0xFFFFFFFFu);
    EXPECT_EQ(queued(3), Bytes());
    // Index 7 is the first text byte after the seven header bytes: the old text is gone too, not
    // just its length.
    EXPECT_EQ(hub.lcdQueue[3][7], 0);
}

// Each word lands in its cache, also while nothing can be sent.
TEST_F(Hub, EachWordFindsItsCache)
{
    hub.start();
    struct Case {
        unsigned int word;
        uint32_t* slot;
    };
    // A word holds the status in its low byte, then the two data bytes. 0x7F2A90 is therefore note
    // 0x2A, and 0x5A40E2 is a bend on channel index 2. For status 0xB0 the controller picks the
    // slot: 0x37 - 0x30 = 7 and 0x12 - 0x10 = 2, while controller 7 has a cache of its own.
    const Case cases[] = {{0x7F2A90, &hub.noteCache[0x2A]}, {0x5A40E2, &hub.bendCache[2]}, {0x7F70E8, &hub.bendCache[8]},
                          {0x0B30B0, &hub.cc48Cache[0]},   {0x0537B0, &hub.cc48Cache[7]}, {0x4312B0, &hub.cc16Cache[2]},
                          {0x7F07B0, &hub.cc7Cache}};
    for (const Case& c : cases) {
        hub.send_midi(c.word);
        EXPECT_EQ(*c.slot, c.word) << std::hex << c.word;
    }
    // No cache: other channels and controllers.
    hub.send_midi(0x7F2A91);
    hub.send_midi(0x0108B0);
    EXPECT_EQ(hub.noteCache[0x2A], 0x7F2A90u);
    for (uint32_t word : hub.cc16Cache)
        EXPECT_NE(word, 0x0108B0u);
}

TEST_F(Hub, SecondRowGoesToTheQueue)
{
    hub.start();
    hub.printxy(7, 1, "-6.0 dB", false);
    // The seventh byte is the display position: the second row starts at 56 and a cell is 7 wide,
    // so cell 7 gives 56 + 49 = 105, or 0x69. Text is cut or padded to six characters. Other cells
    // add a blank as separator; the last one has none, which makes its message 14 bytes instead of
    // 15.
    const Bytes expected{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x69, '-', '6', '.', '0', ' ', 'd', 0xF7};
    EXPECT_EQ(queued(7), expected);
    hub.printxy(2, 1, "Vocals1", false);
    EXPECT_EQ(queued(2), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x46, 'V', 'o', 'c', 'a', 'l', 's', ' ', 0xF7}));
    hub.printxy(0, 1, "", false);
    EXPECT_EQ(queued(0), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x38, ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xF7}));
}

TEST_F(Hub, TheSameSecondRowTextIsQueuedOnceUnlessForced)
{
    hub.start();
    hub.printxy(4, 1, "12.5", false);
    ASSERT_EQ(hub.lcdQueueLength[4], 15u);
    // Only the length is cleared, as after a flush. The text of the last call is still remembered,
    // and the next call is compared with that.
    hub.lcdQueueLength[4] = 0; // sent by the timer
    hub.printxy(4, 1, "12.5", false);
    EXPECT_EQ(hub.lcdQueueLength[4], 0u);
    // Only the first six characters count.
    hub.printxy(4, 1, "12.5  x", false);
    // Padded to six characters, "12.5" equals the start of "12.5  x"; the x is the seventh and is
    // never shown.
    EXPECT_EQ(hub.lcdQueueLength[4], 0u);
    hub.printxy(4, 1, "12.5", true);
    EXPECT_EQ(hub.lcdQueueLength[4], 15u);
    hub.printxy(4, 1, "13.0", false);
    // Index 8 is the second character of the text, where "13.0" first differs from "12.5".
    EXPECT_EQ(hub.lcdQueue[4][8], '3');
}

TEST_F(Hub, CellsOutsideTheDisplayAndEightBitTextAreHandled)
{
    hub.start();
    // Valid cells are 0 to 7 on rows 0 and 1. The calls are forced, so an empty queue cannot be
    // due to a repeated text.
    hub.printxy(8, 1, "x", true);
    hub.printxy(-1, 1, "x", true);
    hub.printxy(0, 2, "x", true);
    hub.printxy(0, -1, "x", true);
    for (uint32_t length : hub.lcdQueueLength)
        EXPECT_EQ(length, 0u);
    // Mac Roman's upper half would end the system-exclusive message.
    hub.printxy(1, 1, "T\x8Enor", true);
    EXPECT_EQ(queued(1), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x3F, 'T', '?', 'n', 'o', 'r', ' ', ' ', 0xF7}));
}

TEST_F(Hub, WithoutEndpointsTheMenusOfferOnlyNone)
{
    PreferencesWindow = loadFixtureWindow("Preferences");
    ASSERT_NE(PreferencesWindow, nullptr);
    WriteReg("No MIDI Out", 0, 1);
    UpdateMidiMenu(true);
    UpdateMidiMenu(false);
    EXPECT_EQ(shownItems(kInputMenu), std::vector<std::string>());
    EXPECT_EQ(shownItems(kOutputMenu), std::vector<std::string>{"NONE"});
    EXPECT_EQ(chosenItem(kOutputMenu), "NONE");
    // Filled beforehand, so the empty string below must have been written by the call.
    char name[128] = "x";
    GetMidiName(true, name, 0);
    EXPECT_STREQ(name, "");
    GetMidiName(false, name, -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetMidiId(true), -1);
    WriteReg("MIDI output name", "surface in");
    EXPECT_EQ(GetMidiId(false), -1);
    // The window is a global that the menu calls read, so it must not keep pointing at a disposed
    // window for later tests.
    DisposeWindow(PreferencesWindow);
    PreferencesWindow = nullptr;
}

struct WordsCase {
    const char* what;
    std::vector<Bytes> packets;
    std::vector<unsigned int> words;
};

TEST(MidiInProc, EachShortMessageBecomesAWord)
{
    // Bytes fill a word from the low end and absent ones stay zero: C3 05 gives 0x05C3, and an
    // empty packet gives 0. Packets longer than three bytes give no word, nor do those that begin
    // with 0xF0, 0xF7 or a data byte below 0x80.
    const WordsCase cases[] = {
        {"two notes", {{0x90, 0x2C, 0x7F}, {0x90, 0x2C, 0x00}}, {0x7F2C90, 0x002C90}},
        {"a fader", {{0xE2, 0x40, 0x5A}}, {0x5A40E2}},
        {"two and one bytes", {{0xC3, 0x05}, {0xF8}}, {0x05C3, 0xF8}},
        {"an empty packet", {{}}, {0}},
        {"system exclusive is skipped", {{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7}, {0x90, 0x01, 0x02}}, {0x020190}},
        {"so is a short one and its pieces", {{0xF0, 0xF7}, {0xF0, 0x01, 0xF7}, {0x11, 0x22}, {0xF7}}, {}},
        {"two messages in one packet are skipped", {{0x90, 0x2C, 0x7F, 0x90, 0x2C, 0x00}}, {}},
    };
    for (const WordsCase& c : cases) {
        gWords.clear();
        // The callback travels as the untyped context pointer. The temporary list lives until the
        // call returns.
        MidiInProc(PacketList(c.packets).list, reinterpret_cast<void*>(recordWord), nullptr);
        EXPECT_EQ(gWords, c.words) << c.what;
    }
}

TEST(MidiHubCalls, EqualComparesSixBytes)
{
    const unsigned char a[] = "Vocal1x";
    const unsigned char b[] = "Vocal1y";
    const unsigned char c[] = "Vocal2x";
    // The first pair differs only in the seventh byte, which is not compared; the second differs
    // in the sixth.
    EXPECT_TRUE(equal(a, b));
    EXPECT_FALSE(equal(a, c));
}

TEST(MidiHubCalls, NotificationsWithoutAHubOrOfOtherKindsAreIgnored)
{
    MIDIObjectAddRemoveNotification added{kMIDIMsgObjectAdded, sizeof added, 0, kMIDIObjectType_Other, 5,
                                          kMIDIObjectType_Source};
    notifyProc(reinterpret_cast<MIDINotification*>(&added), nullptr);
    MidiHub hub(recordWord);
    MIDINotification changed{kMIDIMsgSetupChanged, sizeof changed};
    notifyProc(&changed, &hub);
    EXPECT_EQ(hub.client, 0u);
}

// Covers the way from midi_callback through the global event queue to an application handler,
// which appends each word to the fixture's vector.
class HandOff : public testing::Test {
protected:
    static OSStatus record(EventHandlerCallRef, EventRef event, void* words)
    {
        UInt32 word = 0;
        GetEventParameter(event, kEventParamMidiMessage, typeUInt32, nullptr, sizeof word, nullptr, &word);
        static_cast<std::vector<UInt32>*>(words)->push_back(word);
        return noErr;
    }
    void SetUp() override
    {
        eventQueue = GetMainEventQueue();
        const EventTypeSpec spec{kEventClassMidi, kEventMidiMessage};
        InstallApplicationEventHandler(NewEventHandlerUPP(record), 1, &spec, &words, &handler);
    }
    // The handler holds a pointer to the vector, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { RemoveEventHandler(handler); }

    EventHandlerRef handler = nullptr;
    std::vector<UInt32> words;
};

TEST_F(HandOff, AWordFromAnotherThreadArrivesOnTheMainQueue)
{
    const std::thread::id main = std::this_thread::get_id();
    std::thread receiver([] {
        midi_callback(0x7F2C90);
        midi_callback(0x002C90);
    });
    // Joined before the main loop runs, so both words are already posted and still undelivered at
    // the next check.
    receiver.join();
    EXPECT_TRUE(words.empty()); // nothing before the main loop runs
    // The deadline turns a lost event into a failed comparison instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (words.size() < 2 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    EXPECT_EQ(words, (std::vector<UInt32>{0x7F2C90, 0x002C90}));
    EXPECT_EQ(std::this_thread::get_id(), main);
}

TEST_F(HandOff, NoQueueDropsTheWord)
{
    eventQueue = nullptr;
    midi_callback(0x7F2C90);
    // Gives a wrongly posted event the chance to arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(words.empty());
}

} // namespace
