/*
 * Tests a CoreMIDI-style client built on JACK, mostly against a server the fixture starts for each
 * test. A second JACK client, the surface, plays the remote device: what it sends comes through
 * readProc into Received, and what MIDISend puts out is read back from it. Data arrives on a
 * receive thread, so Received is locked; notifications arrive through the creating thread's run
 * loop, so tests that wait for them pump it. JACK makes connections with a delay, which is why
 * probes go first and some exchanges are tried up to three times.
 */
#include "coremidi/MIDIClient.h"

#include "corefoundation/CFRunLoop.h"
#include "JackServer.h"
#include "Polling.h"
#include "TestJackClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the test thread's run loop, where the client's notifications arrive,
// until the condition holds.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMs = 10'000)
{
    // The run loop returns after one handled source or 5 ms, so the condition is checked again
    // after each notification and also when none comes.
    return pollUntil([&] {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.005, true);
        return condition();
    }, timeoutMs);
}

std::string property(MIDIEndpointRef endpoint, CFStringRef key)
{
    CFStringRef value = nullptr;
    if (MIDIObjectGetStringProperty(endpoint, key, &value) != noErr)
        return "?";
    // The string comes back owned by the caller, so it is copied into a std::string before it is
    // released.
    std::string text = tw::utf8(value);
    CFRelease(value);
    return text;
}

// "model name", as the mixer shows an endpoint.
std::string fullName(MIDIEndpointRef endpoint)
{
    return property(endpoint, kMIDIPropertyModel) + " " + property(endpoint, kMIDIPropertyName);
}

MIDIEndpointRef sourceNamed(const std::string& name)
{
    for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i)
        if (fullName(MIDIGetSource(i)) == name)
            return MIDIGetSource(i);
    return 0;
}

MIDIEndpointRef destinationNamed(const std::string& name)
{
    for (ItemCount i = 0; i < MIDIGetNumberOfDestinations(); ++i)
        if (fullName(MIDIGetDestination(i)) == name)
            return MIDIGetDestination(i);
    return 0;
}

// Collects what readProc is given. Entry i of the three lists belongs to the same packet, and lock
// guards them all, because the receive thread appends while the test reads.
struct Received {
    std::mutex lock;
    std::vector<Bytes> packets;
    std::vector<std::thread::id> threads;
    std::vector<void*> refCons;

    // Returns a copy and leaves the packets in place, so that they can be polled over and over;
    // clear empties the lists.
    std::vector<Bytes> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return packets;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        packets.clear();
        threads.clear();
        refCons.clear();
    }
};

// refCon is the one given when the port was made, connRefCon the one given when the source was
// connected. Packets vary in length, so the next is found with MIDIPacketNext and not by an index.
void readProc(const MIDIPacketList* list, void* refCon, void* connRefCon)
{
    auto* received = static_cast<Received*>(refCon);
    std::lock_guard<std::mutex> guard(received->lock);
    const MIDIPacket* packet = list->packet;
    for (uint32_t i = 0; i < list->numPackets; ++i) {
        const Byte* data = packet->data;
        received->packets.emplace_back(data, data + packet->length);
        received->threads.push_back(std::this_thread::get_id());
        received->refCons.push_back(connRefCon);
        packet = MIDIPacketNext(packet);
    }
}

// Has no lock, because notifyProc runs inside the run loop of the test thread; the threads list
// lets a test check that.
struct Notifications {
    std::vector<MIDIObjectAddRemoveNotification> seen;
    std::vector<std::thread::id> threads;

    size_t count(MIDINotificationMessageID id, MIDIObjectRef child) const
    {
        size_t n = 0;
        for (const auto& note : seen)
            n += note.messageID == id && note.child == child;
        return n;
    }
};

// Only the added and removed messages have the longer structure with child and childType, so the
// ID is checked before the cast. The thread is noted for every message.
void notifyProc(const MIDINotification* message, void* refCon)
{
    auto* notes = static_cast<Notifications*>(refCon);
    if (message->messageID == kMIDIMsgObjectAdded || message->messageID == kMIDIMsgObjectRemoved)
        notes->seen.push_back(*reinterpret_cast<const MIDIObjectAddRemoveNotification*>(message));
    notes->threads.push_back(std::this_thread::get_id());
}

// A packet list of one packet per message.
struct Packets {
    // Each message gets a time stamp of its own, 1, 2, 3 and so on, because MIDIPacketListAdd may
    // join events of the same time into one packet. list points into this object's own storage, so
    // it is valid only as long as the object, which as a temporary lasts until the call it is
    // passed to returns.
    explicit Packets(const std::vector<Bytes>& messages)
    {
        list = reinterpret_cast<MIDIPacketList*>(storage);
        MIDIPacket* packet = MIDIPacketListInit(list);
        MIDITimeStamp time = 1;
        for (const Bytes& message : messages)
            packet = MIDIPacketListAdd(list, sizeof storage, packet, time++, message.size(), message.data());
    }
    alignas(8) Byte storage[1024];
    MIDIPacketList* list;
};

// Gives each test a server, a surface and a client with one input and one output port. The surface
// opens before the client, so its ports are part of the client's first view and are not told as
// additions.
class MidiClientOnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<JackServer>();
        REQUIRE_JACK_SERVER(*server);
        surface = std::make_unique<TestJackClient>("surface");
        ASSERT_TRUE(surface->ok());
        JackLock opening(false);
        ASSERT_EQ(MIDIClientCreate(CFSTR("Tidewell DSP Mixer"), notifyProc, &notes, &client), noErr);
        ASSERT_NE(client, 0u);
        ASSERT_EQ(MIDIInputPortCreate(client, CFSTR("Tidewell DSP Mixer Input"), readProc, &received, &inPort), noErr);
        ASSERT_EQ(MIDIOutputPortCreate(client, CFSTR("Tidewell DSP Mixer Output"), &outPort), noErr);
    }

    // The client goes first, while notes and received, which its callbacks point into, still
    // exist. client is still 0 when SetUp stopped before making it.
    void TearDown() override
    {
        if (client)
            MIDIClientDispose(client);
    }

    // Connects the surface's output and sends until the connection carries data.
    void connectSurface()
    {
        const MIDIEndpointRef source = sourceNamed("surface out");
        ASSERT_NE(source, 0u);
        ASSERT_EQ(MIDIPortConnectSource(inPort, source, this), noErr);
        // A new connection may not carry data at once, so a probe goes out about every 50 ms until
        // one arrives. Further probes may still be on their way afterwards, so tests that compare
        // packets filter them out.
        ASSERT_TRUE(pollUntil([&] {
            surface->send({kProbe});
            return pollUntil([&] { return !received.take().empty(); }, 50);
        }, 10'000));
    }

    std::vector<Bytes> receivedWithoutProbes()
    {
        std::vector<Bytes> packets;
        for (const Bytes& packet : received.take())
            if (packet != Bytes{kProbe})
                packets.push_back(packet);
        return packets;
    }

    static constexpr uint8_t kProbe = 0xFE;

    // Declared before surface, so it is destroyed after it and the surface closes while its server
    // still runs.
    std::unique_ptr<JackServer> server;
    std::unique_ptr<TestJackClient> surface;
    Notifications notes;
    Received received;
    MIDIClientRef client = 0;
    MIDIPortRef inPort = 0;
    MIDIPortRef outPort = 0;
};

TEST_F(MidiClientOnJack, ClientAndPortsCarryTheirNames)
{
    EXPECT_TRUE(surface->portExists("Tidewell DSP Mixer:Tidewell DSP Mixer Input"));
    EXPECT_TRUE(surface->portExists("Tidewell DSP Mixer:Tidewell DSP Mixer Output"));
}

TEST_F(MidiClientOnJack, EndpointsAreTheOtherClientsPortsInJacksOrder)
{
    TestJackClient other("other");
    ASSERT_TRUE(other.ok());
    // The counts leave out the client's own two ports, and an index past the end gives 0.
    ASSERT_EQ(MIDIGetNumberOfSources(), 2u);
    ASSERT_EQ(MIDIGetNumberOfDestinations(), 2u);
    EXPECT_EQ(fullName(MIDIGetSource(0)), "surface out");
    EXPECT_EQ(fullName(MIDIGetSource(1)), "other out");
    EXPECT_EQ(fullName(MIDIGetDestination(0)), "surface in");
    EXPECT_EQ(fullName(MIDIGetDestination(1)), "other in");
    EXPECT_EQ(MIDIGetSource(2), 0u);
    EXPECT_EQ(MIDIGetDestination(2), 0u);
    // An endpoint keeps its reference while its port lives.
    EXPECT_EQ(MIDIGetSource(0), MIDIGetSource(0));
    EXPECT_NE(MIDIGetSource(0), MIDIGetSource(1));
}

TEST_F(MidiClientOnJack, ASourceReachesTheReadProcedureOnTheReceiveThread)
{
    connectSurface();
    // Four packets come from four sends, though not one for one: the first send holds two
    // messages, the second of them sharing the status byte 0xB0, and the 0x90 message is put
    // together from two sends.
    const std::vector<Bytes> expected{
        {0xB0, 0x10, 0x01}, {0xB0, 0x11, 0x41}, {0x90, 0x2C, 0x7F}, {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7}};
    EXPECT_TRUE(passesWithin(3, [&] {
        received.clear();
        surface->send({0xB0, 0x10, 0x01, 0x11, 0x41}); // running status
        surface->send({0x90, 0x2C});                   // half a message ...
        surface->send({0x7F});                         // ... and its rest
        surface->send({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7});
        pollUntil([&] { return receivedWithoutProbes().size() >= expected.size(); }, 5000);
        return receivedWithoutProbes() == expected;
    }));
    std::lock_guard<std::mutex> guard(received.lock);
    for (size_t i = 0; i < received.threads.size(); ++i) {
        EXPECT_NE(received.threads[i], std::this_thread::get_id());
        EXPECT_EQ(received.refCons[i], this);
    }
}

TEST_F(MidiClientOnJack, ADisconnectedOrDisposedPortHearsNothingMore)
{
    connectSurface();
    EXPECT_EQ(MIDIPortDisconnectSource(inPort, sourceNamed("surface out")), noErr);
    EXPECT_EQ(MIDIPortDispose(inPort), noErr);
    EXPECT_FALSE(surface->portExists("Tidewell DSP Mixer:Tidewell DSP Mixer Input"));
    // The probes are still in the list, so the test compares counts instead of expecting it to be
    // empty.
    const size_t before = received.take().size();
    surface->send({0x90, 0x2C, 0x7F});
    EXPECT_EQ(MIDIPortConnectSource(inPort, sourceNamed("surface out"), nullptr), kMIDIInvalidPort);
    EXPECT_EQ(received.take().size(), before);
}

TEST_F(MidiClientOnJack, SendReachesTheDestinationOneMessagePerEvent)
{
    const MIDIEndpointRef destination = destinationNamed("surface in");
    ASSERT_NE(destination, 0u);
    ASSERT_TRUE(pollUntil([&] {
        MIDISend(outPort, destination, Packets(std::vector<Bytes>{{kProbe}}).list);
        return pollUntil([&] { return !surface->received().empty(); }, 50);
    }, 10'000));
    // Events of one moment share a packet; JACK still gets one per message.
    Byte both[] = {0xE0, 0x70, 0x7F, 0xB0, 0x07, 0x7F};
    // Room for a whole list object, whatever the packets take.
    alignas(MIDIPacketList) Byte storage[sizeof(MIDIPacketList) + 256];
    auto* list = reinterpret_cast<MIDIPacketList*>(storage);
    // Two messages with one time stamp make a single packet of six bytes. A JACK MIDI event holds
    // one message, so the packet must be split on the way out: with the system-exclusive message
    // below, two packets become three events.
    MIDIPacketListAdd(list, sizeof storage, MIDIPacketListInit(list), 5, sizeof both, both);
    ASSERT_EQ(list->numPackets, 1u);
    const std::vector<Bytes> expected{{0xE0, 0x70, 0x7F}, {0xB0, 0x07, 0x7F}, {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, 0xF7}};
    EXPECT_TRUE(passesWithin(3, [&] {
        surface->clearReceived();
        EXPECT_EQ(MIDISend(outPort, destination, list), noErr);
        EXPECT_EQ(MIDISend(outPort, destination, Packets({{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, 0xF7}}).list), noErr);
        std::vector<Bytes> events;
        pollUntil([&] {
            events.clear();
            for (const Bytes& event : surface->received())
                if (event != Bytes{kProbe})
                    events.push_back(event);
            return events.size() >= expected.size();
        }, 5000);
        return events == expected;
    }));
}

TEST_F(MidiClientOnJack, WhatIsSentAsTheConnectionIsMadeArrives)
{
    // No probing here: the first message to a new destination goes out while
    // JACK has yet to make the connection.
    int attempt = 0;
    EXPECT_TRUE(passesWithin(3, [&] {
        // A new name for each attempt makes a destination that was never connected before, so a
        // retry tests a first send again. Exactly one copy must arrive.
        TestJackClient fresh("fresh" + std::to_string(++attempt));
        const MIDIEndpointRef destination = destinationNamed("fresh" + std::to_string(attempt) + " in");
        EXPECT_EQ(MIDISend(outPort, destination, Packets({{0x9F, 0x7F, 0x5A}}).list), noErr);
        pollUntil([&] { return !fresh.received().empty(); }, 2000);
        return fresh.received() == std::vector<Bytes>{{0x9F, 0x7F, 0x5A}};
    }));
}

TEST_F(MidiClientOnJack, BadReferencesAreRefused)
{
    const MIDIEndpointRef destination = destinationNamed("surface in");
    // A port of the wrong direction is refused with the same error as one that does not exist:
    // inPort cannot send and outPort cannot listen.
    EXPECT_EQ(MIDISend(outPort, 0, Packets({{0x90, 0x01, 0x02}}).list), kMIDIUnknownEndpoint);
    EXPECT_EQ(MIDISend(inPort + outPort + 100, destination, Packets({{0x90, 0x01, 0x02}}).list), kMIDIInvalidPort);
    EXPECT_EQ(MIDISend(inPort, destination, Packets({{0x90, 0x01, 0x02}}).list), kMIDIInvalidPort);
    EXPECT_EQ(MIDIPortConnectSource(outPort, sourceNamed("surface out"), nullptr), kMIDIInvalidPort);
    EXPECT_EQ(MIDIPortConnectSource(inPort, 12345, nullptr), kMIDIUnknownEndpoint);
    EXPECT_EQ(MIDIClientDispose(client + 1000), kMIDIInvalidClient);
}

TEST_F(MidiClientOnJack, PortsThatComeAndGoAreToldOnTheCreatingThread)
{
    auto other = std::make_unique<TestJackClient>("other");
    ASSERT_TRUE(other->ok());
    // The references are taken while the ports live, because the removal message names an endpoint
    // by the same value when it can no longer be looked up by name.
    const MIDIEndpointRef source = sourceNamed("other out");
    const MIDIEndpointRef destination = destinationNamed("other in");
    ASSERT_TRUE(pumpUntil([&] {
        return notes.count(kMIDIMsgObjectAdded, source) == 1 && notes.count(kMIDIMsgObjectAdded, destination) == 1;
    }));
    other.reset();
    ASSERT_TRUE(pumpUntil([&] {
        return notes.count(kMIDIMsgObjectRemoved, source) == 1 && notes.count(kMIDIMsgObjectRemoved, destination) == 1;
    }));
    for (const auto& note : notes.seen)
        EXPECT_EQ(note.childType, note.child == source ? kMIDIObjectType_Source : kMIDIObjectType_Destination);
    for (const auto& thread : notes.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // The surface, there before the client, was never news; nor are our own ports.
    EXPECT_EQ(notes.seen.size(), 4u);
    EXPECT_EQ(sourceNamed("other out"), 0u);
}

TEST_F(MidiClientOnJack, AServerThatGoesAwayRemovesEveryEndpoint)
{
    const MIDIEndpointRef source = sourceNamed("surface out");
    const MIDIEndpointRef destination = destinationNamed("surface in");
    surface.reset();
    pumpUntil([&] { return notes.count(kMIDIMsgObjectRemoved, source) == 1; });
    auto again = std::make_unique<TestJackClient>("surface");
    ASSERT_TRUE(again->ok());
    const MIDIEndpointRef source2 = sourceNamed("surface out");
    const MIDIEndpointRef destination2 = destinationNamed("surface in");
    ASSERT_TRUE(pumpUntil([&] { return notes.count(kMIDIMsgObjectAdded, destination2) == 1; }));
    // A surface that comes back under the same name gets new references; the old ones do not come
    // to life again.
    EXPECT_NE(source2, source);
    EXPECT_NE(destination2, destination);
    notes.seen.clear();
    server.reset();
    // libjack cannot close a client whose server is gone once another failed
    // to open, as ours does when it looks for a server again: it goes first.
    again.reset();
    ASSERT_TRUE(pumpUntil([&] {
        return notes.count(kMIDIMsgObjectRemoved, source2) == 1 && notes.count(kMIDIMsgObjectRemoved, destination2) == 1;
    }));
    EXPECT_EQ(notes.seen.size(), 2u);
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 0u);
    EXPECT_NE(MIDISend(outPort, destination2, Packets({{0x90, 0x01, 0x02}}).list), noErr);
}

TEST_F(MidiClientOnJack, AClientJoinsARestartedServerWithItsPorts)
{
    surface.reset();
    server.reset();
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    // Nothing creates the client or its ports again, so the references from SetUp must work once
    // it has joined the new server. Endpoints are looked up afresh.
    server = std::make_unique<JackServer>();
    REQUIRE_JACK_SERVER(*server);
    TestJackClient again("surface");
    ASSERT_TRUE(again.ok());
    // Looked for at most twice a second.
    ASSERT_TRUE(pollUntil([] { return MIDIGetNumberOfSources() == 1; }, 10'000));
    EXPECT_EQ(fullName(MIDIGetSource(0)), "surface out");
    EXPECT_TRUE(again.portExists("Tidewell DSP Mixer:Tidewell DSP Mixer Input"));
    EXPECT_TRUE(again.portExists("Tidewell DSP Mixer:Tidewell DSP Mixer Output"));
    const MIDIEndpointRef destination = destinationNamed("surface in");
    ASSERT_TRUE(pollUntil([&] {
        MIDISend(outPort, destination, Packets(std::vector<Bytes>{{kProbe}}).list);
        return pollUntil([&] { return !again.received().empty(); }, 50);
    }, 10'000));
}

// What the mixer's hub does when told: dispose of the client and make a new one.
struct Restarter {
    MIDIClientRef client = 0;
    int removals = 0;
    int restarts = 0;
};

// Disposes of the client from inside its own callback. The successor gets the same callback and
// refCon, so it can be replaced in the same way; client is set to 0 in between, so it holds no
// disposed reference.
void restartOnRemoval(const MIDINotification* message, void* refCon)
{
    auto* restarter = static_cast<Restarter*>(refCon);
    if (message->messageID != kMIDIMsgObjectRemoved)
        return;
    ++restarter->removals;
    MIDIClientDispose(restarter->client);
    restarter->client = 0;
    if (MIDIClientCreate(CFSTR("restarted"), restartOnRemoval, restarter, &restarter->client) == noErr)
        ++restarter->restarts;
}

TEST_F(MidiClientOnJack, ANotifiedClientMayDisposeOfItself)
{
    Restarter restarter;
    {
        JackLock opening(false);
        ASSERT_EQ(MIDIClientCreate(CFSTR("restarted"), restartOnRemoval, &restarter, &restarter.client), noErr);
    }
    // Two endpoints go at once; a client disposed of after the first is not
    // told of the second (its successor may be, when it saw the port).
    surface.reset();
    ASSERT_TRUE(pumpUntil([&] { return restarter.removals >= 1; }));
    // The source and the destination can each lead to one restart, so 2 is the most; equal counts
    // show that each new client could be made.
    EXPECT_LE(restarter.removals, 2);
    EXPECT_EQ(restarter.restarts, restarter.removals);
    // The last successor holds a pointer to restarter, a local, and so must be disposed of before
    // the test ends.
    EXPECT_EQ(MIDIClientDispose(restarter.client), noErr);
}

TEST(MidiClientWithoutJack, NoServerMeansNoClientAndNoEndpoints)
{
    // Points libjack at a server name that no server is expected to use. The environment belongs
    // to the whole process, so the variable is unset at the end for the tests that follow.
    setenv("JACK_DEFAULT_SERVER", "tw-no-such-server", 1);
    // The starting value 77 shows that a failed call writes 0 to its result instead of leaving it
    // alone.
    MIDIClientRef client = 77;
    EXPECT_EQ(MIDIClientCreate(CFSTR("Tidewell DSP Mixer"), nullptr, nullptr, &client), kMIDIServerStartErr);
    EXPECT_EQ(client, 0u);
    MIDIPortRef port = 77;
    EXPECT_EQ(MIDIInputPortCreate(client, CFSTR("Tidewell DSP Mixer Input"), readProc, nullptr, &port),
              kMIDIInvalidClient);
    EXPECT_EQ(port, 0u);
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 0u);
    EXPECT_EQ(MIDIGetSource(0), 0u);
    unsetenv("JACK_DEFAULT_SERVER");
}

} // namespace
