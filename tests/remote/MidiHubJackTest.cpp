// The hub over a JACK server of the test's own, with a surface on JACK: what
// reaches the surface, what the surface's messages become, and ports that
// come and go.
#include "mixer/remote/MidiHub.h"

#include "CarbonTestSupport.h"
#include "ConfigFolder.h"
#include "JackServer.h"
#include "JackSurface.h"
#include "Polling.h"
#include "PortMenus.h"
#include "mixer/shell/Preferences.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

using tw::surface::Bytes;
using tw::surface::JackSurface;

// Markers carry a count, so that a late one is never taken for the last:
// system exclusive of a non-commercial id towards the surface, polyphonic
// pressure on channel 16 from it.
Bytes markerToSurface(uint8_t n) { return {0xF0, 0x7D, n, 0xF7}; }
Bytes markerFromSurface(uint8_t n) { return {0xAF, 0x7E, n}; }
unsigned int markerWord(uint8_t n) { return 0x7EAFu | unsigned(n) << 16; }
bool isMarker(const Bytes& bytes) { return bytes.size() == 4 && bytes[0] == 0xF0 && bytes[1] == 0x7D; }
bool isMarker(unsigned int word) { return (word & 0xFFFF) == 0x7EAF; }

OSStatus recordHandOff(EventHandlerCallRef, EventRef event, void* words)
{
    UInt32 word = 0;
    GetEventParameter(event, kEventParamMidiMessage, typeUInt32, nullptr, sizeof word, nullptr, &word);
    static_cast<std::vector<unsigned int>*>(words)->push_back(word);
    return noErr;
}

// Runs the main loop, where the hub's notifications and hand-offs arrive,
// until the condition holds.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMs = 10'000)
{
    return pollUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }, timeoutMs);
}

class HubOnJack : public ConfigFolder {
protected:
    void SetUp() override
    {
        ConfigFolder::SetUp();
        server = std::make_unique<JackServer>();
        REQUIRE_JACK_SERVER(*server);
        openSurface();
        WriteReg("MIDI input name", "surface out");
        WriteReg("MIDI output name", "surface in");
        EnableMidi = 1;
        eventQueue = GetMainEventQueue();
        const EventTypeSpec spec{kEventClassMidi, kEventMidiMessage};
        InstallApplicationEventHandler(NewEventHandlerUPP(recordHandOff), 1, &spec, &handedOff, &handler);
    }

    void TearDown() override
    {
        hub.stop();
        RemoveEventHandler(handler);
        surface.reset();
        server.reset();
        ConfigFolder::TearDown();
    }

    void openSurface()
    {
        JackLock opening(false);
        surface = std::make_unique<JackSurface>("surface");
        ASSERT_TRUE(surface->ok());
    }

    void start()
    {
        JackLock opening(false);
        hub.start();
    }

    // Starts the hub and waits until both ways carry data, which they do
    // only some cycles after connecting. The main loop runs only in the
    // first wait: a late notification that starts the hub again cannot come
    // after the second.
    void startCarrying()
    {
        start();
        ASSERT_EQ(hub.connected, 1);
        ASSERT_NE(hub.destination, 0u);
        ASSERT_TRUE(pollUntil([&] {
            handedOffSoFar(100);
            return sawMarker;
        }, 10'000));
        ASSERT_TRUE(pollUntil([&] {
            sentSoFar(100);
            return sawMarker;
        }, 10'000));
    }

    // Data bytes: 1 to 127.
    uint8_t nextMarker() { return markers = uint8_t(markers % 127 + 1); }

    // What reached the surface, up to a marker sent after it.
    std::vector<Bytes> sentSoFar(int timeoutMs = 5000)
    {
        Bytes marker = markerToSurface(nextMarker());
        hub.send_sysex(marker.data(), unsigned(marker.size()));
        sawMarker = pollUntil([&] {
            surface->poll();
            const auto& log = surface->log();
            return std::any_of(log.begin(), log.end(), [&](const auto& m) { return m.bytes == marker; });
        }, timeoutMs);
        std::vector<Bytes> messages;
        for (const auto& message : surface->log())
            if (!isMarker(message.bytes))
                messages.push_back(message.bytes);
        surface->clearLog();
        return messages;
    }

    // The words handed to the main thread, up to a marker the surface sent after them.
    std::vector<unsigned int> handedOffSoFar(int timeoutMs = 5000)
    {
        const uint8_t n = nextMarker();
        surface->send(markerFromSurface(n));
        sawMarker = pumpUntil([&] { return std::count(handedOff.begin(), handedOff.end(), markerWord(n)) > 0; },
                              timeoutMs);
        std::vector<unsigned int> words;
        for (unsigned int word : handedOff)
            if (!isMarker(word))
                words.push_back(word);
        handedOff.clear();
        return words;
    }

    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackSurface> surface;
    std::vector<unsigned int> handedOff;
    uint8_t markers = 0;
    bool sawMarker = false;
    EventHandlerRef handler = nullptr;
    MidiHub hub{midi_callback};
};

TEST_F(HubOnJack, StartConnectsTheStoredPortsAndSendsTheLoopProbe)
{
    // The probe goes out as the hub connects, maybe before the connection
    // carries data; a few starts give it a cycle that does.
    bool probed = false;
    for (int attempt = 0; attempt < 20 && !probed; ++attempt) {
        hub.stop();
        start();
        ASSERT_EQ(hub.connected, 1);
        EXPECT_EQ(hub.inIndex, 0u);
        EXPECT_EQ(hub.outIndex, 0u);
        pollUntil([&] {
            surface->poll();
            for (const auto& message : surface->log())
                probed |= message.bytes == Bytes{0x9F, 0x7F, 0x5A};
            return probed;
        }, 200);
    }
    EXPECT_TRUE(probed);
}

TEST_F(HubOnJack, RepeatsAreSentOnceAndAgainAfterAStart)
{
    startCarrying();
    const std::vector<Bytes> once{{0x90, 0x2A, 0x7F}, {0x91, 0x2A, 0x7F}, {0x91, 0x2A, 0x7F}, {0xE2, 0x40, 0x5A}};
    EXPECT_TRUE(passesWithin(3, [&] {
        // Started again while connected: the probe goes out and the caches forget.
        start();
        sentSoFar();
        hub.send_midi(0x7F2A90);
        hub.send_midi(0x7F2A90);
        hub.send_midi(0x7F2A91); // no cache
        hub.send_midi(0x7F2A91);
        hub.send_midi(0x5A40E2);
        hub.send_midi(0x5A40E2);
        return sentSoFar() == once;
    }));
    EXPECT_TRUE(passesWithin(3, [&] {
        start();
        hub.send_midi(0x7F2A90);
        return sentSoFar() == std::vector<Bytes>{{0x9F, 0x7F, 0x5A}, {0x90, 0x2A, 0x7F}};
    }));
}

TEST_F(HubOnJack, LcdTextAndTheNumberDisplay)
{
    startCarrying();
    const std::vector<Bytes> expected{
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x0E, 0x56, 0x6F, 0x63, 0x61, 0x6C, 0x73, 0x20, 0xF7},
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, 0x30, 0x31, 0x2F, 0x30, 0x35, 0xF7},
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, 0x31, 0x32, 0x2F, 0x33, 0x34, 0xF7}};
    EXPECT_TRUE(passesWithin(3, [&] {
        hub.printxy(2, 0, "Vocals1", false);
        hub.set_display(1, 5);
        hub.set_display(12, 34);
        hub.printxy(7, 1, "-6.0", true); // queued: nothing yet
        return sentSoFar() == expected;
    }));
    // As the mixer window's timer flushes the queue.
    EXPECT_TRUE(passesWithin(3, [&] {
        hub.send_sysex(hub.lcdQueue[7], hub.lcdQueueLength[7]);
        return sentSoFar() == std::vector<Bytes>{{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x69, '-', '6', '.', '0', ' ', ' ', 0xF7}};
    }));
    EXPECT_EQ(surface->state().cell(2, 0), "Vocals ");
    EXPECT_EQ(surface->state().cell(7, 1), "-6.0   ");
    EXPECT_EQ(surface->state().lcd[0].substr(50, 5), "12/34");
}

TEST_F(HubOnJack, ShortMessagesFromTheSurfaceReachTheMainThread)
{
    startCarrying();
    EXPECT_TRUE(passesWithin(3, [&] {
        surface->send({0x90, 0x2C, 0x7F});
        surface->send({0x90, 0x2C, 0x00});
        surface->send({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7}); // ignored
        surface->send({0xB0, 0x12, 0x43, 0x12, 0x05});                   // running status
        surface->send({0xE2, 0x40});                                     // half ...
        surface->send({0x5A});                                           // ... and the rest
        return handedOffSoFar() == std::vector<unsigned int>{0x7F2C90, 0x002C90, 0x4312B0, 0x0512B0, 0x5A40E2};
    }));
}

TEST_F(HubOnJack, AFloodOfMessagesArrivesWhole)
{
    startCarrying();
    constexpr int kMessages = 3000;
    std::vector<unsigned int> expected;
    for (int i = 0; i < kMessages; ++i)
        expected.push_back(unsigned(0xE0 + i % 8) | unsigned((i & 7) << 4) << 8 | unsigned(i % 128) << 16);
    EXPECT_TRUE(passesWithin(3, [&] {
        for (unsigned int word : expected)
            surface->send({uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)});
        return handedOffSoFar() == expected;
    }));
}

TEST_F(HubOnJack, NoMidiOutKeepsTheInputAndSendsNothing)
{
    WriteReg("No MIDI Out", 0, 1);
    start();
    EXPECT_EQ(hub.connected, 1);
    EXPECT_EQ(hub.destination, 0u);
    hub.send_midi(0x7F2A91);
    hub.printxy(0, 0, "Vocals", true);
    ASSERT_TRUE(pumpUntil([&] {
        surface->send({0x90, 0x2C, 0x7F});
        return pumpUntil([&] { return !handedOff.empty(); }, 50);
    }));
    EXPECT_EQ(handedOff.front(), 0x7F2C90u);
    surface->poll();
    EXPECT_TRUE(surface->log().empty());
}

TEST_F(HubOnJack, StoredNamesThatMatchNothingLeaveItUnconnected)
{
    const std::string longName(200, 'x');
    const std::pair<const char*, std::string> stored[] = {{"MIDI input name", "surface in"}, // a destination's
                                                          {"MIDI input name", "nothing out"},
                                                          {"MIDI input name", longName},
                                                          {"MIDI input name", ""}};
    for (const auto& [key, name] : stored) {
        WriteReg(key, name.c_str());
        start();
        EXPECT_EQ(hub.connected, 0) << name;
        EXPECT_EQ(hub.source, 0u) << name;
        hub.stop();
    }
}

TEST_F(HubOnJack, ASurfaceThatGoesAndComesBackIsConnectedAgain)
{
    startCarrying();
    surface.reset();
    ASSERT_TRUE(pumpUntil([&] { return hub.connected == 0; }));
    EXPECT_NE(hub.client, 0u); // started again, without the surface
    openSurface();
    ASSERT_TRUE(pumpUntil([&] { return hub.connected == 1 && hub.destination != 0; }));
    startCarrying();
    EXPECT_TRUE(passesWithin(3, [&] {
        start(); // the caches forget
        sentSoFar();
        hub.send_midi(0x7F2A90);
        return sentSoFar() == std::vector<Bytes>{{0x90, 0x2A, 0x7F}};
    }));
}

TEST_F(HubOnJack, WhileTheRemoteIsOffANewSurfaceIsLeftAlone)
{
    WriteReg("MIDI input name", "later out");
    start();
    ASSERT_EQ(hub.connected, 0);
    JackSurface later("later");
    ASSERT_TRUE(later.ok());
    const MIDIObjectAddRemoveNotification added{kMIDIMsgObjectAdded, sizeof added, 0, kMIDIObjectType_Other,
                                                1, kMIDIObjectType_Source};
    EnableMidi = 0;
    hub.ObjectAdded(&added);
    EXPECT_EQ(hub.connected, 0);
    EnableMidi = 1;
    hub.ObjectAdded(&added);
    EXPECT_EQ(hub.connected, 1);
}

TEST_F(HubOnJack, AServerThatGoesAwayLeavesItUnconnected)
{
    startCarrying();
    server.reset();
    // libjack cannot close the surface's client, whose server is gone, once
    // another failed to open: it goes first.
    surface.reset();
    // Every endpoint removed: the hub starts again and finds no server.
    ASSERT_TRUE(pumpUntil([&] { return hub.client == 0; }));
    EXPECT_EQ(hub.connected, 0);
    hub.send_midi(0x7F2A90);
    hub.printxy(0, 0, "Vocals", true);
    start();
    EXPECT_EQ(hub.client, 0u);
}

TEST_F(HubOnJack, AClientThatSawNoEndpointsFindsARestartedServer)
{
    surface.reset();
    start();
    ASSERT_NE(hub.client, 0u);
    ASSERT_EQ(hub.connected, 0);
    // Nothing to remove: the hub keeps its client while the server is away.
    server.reset();
    start();
    EXPECT_EQ(hub.connected, 0);
    server = std::make_unique<JackServer>();
    REQUIRE_JACK_SERVER(*server);
    openSurface();
    // As the next activation of the application would, a while later.
    EXPECT_TRUE(pollUntil([&] {
        start();
        return hub.connected == 1;
    }, 10'000));
    startCarrying();
    EXPECT_TRUE(passesWithin(3, [&] {
        start(); // the caches forget
        sentSoFar();
        hub.send_midi(0x7F2A90);
        return sentSoFar() == std::vector<Bytes>{{0x90, 0x2A, 0x7F}};
    }));
}

TEST_F(HubOnJack, PortNamesAndMenus)
{
    auto other = std::make_unique<JackSurface>("other");
    ASSERT_TRUE(other->ok());
    start();
    char name[128];
    GetMidiName(true, name, 0);
    EXPECT_STREQ(name, "surface out");
    GetMidiName(false, name, 1);
    EXPECT_STREQ(name, "other in");
    GetMidiName(true, name, 2);
    EXPECT_STREQ(name, "");
    WriteReg("MIDI output name", "other in");
    EXPECT_EQ(GetMidiId(false), 1);
    EXPECT_EQ(GetMidiId(true), 0);

    PreferencesWindow = loadFixtureWindow("Preferences");
    ASSERT_NE(PreferencesWindow, nullptr);
    UpdateMidiMenu(true);
    UpdateMidiMenu(false);
    EXPECT_EQ(shownItems(kInputMenu), (std::vector<std::string>{"surface out", "other out"}));
    EXPECT_EQ(shownItems(kOutputMenu), (std::vector<std::string>{"surface in", "other in", "NONE"}));
    EXPECT_EQ(chosenItem(kInputMenu), "surface out");
    EXPECT_EQ(chosenItem(kOutputMenu), "other in");
    WriteReg("No MIDI Out", 0, 1);
    UpdateMidiMenu(false);
    EXPECT_EQ(chosenItem(kOutputMenu), "NONE");
    // With fewer ports the items left over are hidden.
    other.reset();
    UpdateMidiMenu(false);
    EXPECT_EQ(shownItems(kOutputMenu), (std::vector<std::string>{"surface in", "NONE"}));
    EXPECT_EQ(chosenItem(kOutputMenu), "NONE");
    DisposeWindow(PreferencesWindow);
    PreferencesWindow = nullptr;
}

} // namespace
