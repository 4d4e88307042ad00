#include "midiserver/JackMidiBridge.h"
#include "JackServer.h"
#include "JackXruns.h"
#include "Polling.h"
#include "TestJackClient.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr MIDIEndpointRef kSource = 11;
constexpr MIDIEndpointRef kDestination = 12;
constexpr uint8_t kProbe = 0xFE;

uint64_t hostNanos() { return MIDIConvertHostTimeToNanos(MIDIGetCurrentHostTime()); }

// Packets as a driver delivers them, each with its time stamp.
struct Packets {
    void add(const Bytes& bytes, uint64_t nanos = 0)
    {
        const size_t at = storage.size();
        storage.resize(at + kMIDIPacketListHeaderSize + kMIDIPacketHeaderSize + bytes.size());
        auto* list = reinterpret_cast<MIDIPacketList*>(storage.data() + at);
        MIDIPacketListAdd(list, storage.size() - at, MIDIPacketListInit(list), MIDIConvertNanosToHostTime(nanos),
                          bytes.size(), bytes.data());
        starts.push_back(at);
    }
    void deliverTo(JackMidiBridge& bridge, MIDIEndpointRef source = kSource) const
    {
        for (size_t at : starts)
            bridge.deliver(source, reinterpret_cast<const MIDIPacketList*>(storage.data() + at));
    }
    std::vector<uint8_t> storage;
    std::vector<size_t> starts;
};

void deliver(JackMidiBridge& bridge, const Bytes& bytes, uint64_t nanos = 0)
{
    Packets packets;
    packets.add(bytes, nanos);
    packets.deliverTo(bridge);
}

Bytes sysex(size_t length, uint8_t fill = 0x11)
{
    Bytes bytes(length, fill);
    for (size_t i = 1; i + 1 < length; ++i)
        bytes[i] = uint8_t(i % 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
}

class JackBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_JACK_SERVER(jack);
        std::string error;
        {
            JackLock opening(false);
            ASSERT_TRUE(bridge.open("bridge", nullptr, error)) << error;
        }
        slot = bridge.publish("TVAX Lumaport (St:udio) Port 1");
        ASSERT_NE(slot, JackMidiBridge::kNoSlot);
        bridge.bind(slot, kSource, kDestination);
        ports = bridge.portsOf(slot);
        client = std::make_unique<TestJackClient>("peer");
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(client->connect(ports.capture, client->inName()));
        ASSERT_TRUE(client->connect(client->outName(), ports.playback));
        // JACK makes a connection carry data some cycles later; events before
        // that are lost. Active sensing probes both ways until one arrives.
        ASSERT_TRUE(pollUntil([&] {
            deliver(bridge, {kProbe});
            return pollUntil([&] { return !client->received().empty(); }, 50);
        }, 10'000));
        ASSERT_TRUE(pollUntil([&] {
            client->send({kProbe});
            return pollUntil([&] { return bridge.outgoing(slot).peekLength() > 0; }, 50);
        }, 10'000));
        ASSERT_TRUE(xruns.ok());
        settleProbes();
    }

    // Probes still on their way: until none has come for a few cycles.
    void settleProbes()
    {
        for (bool any = true; any;) {
            pollUntil([] { return false; }, 50);
            any = !client->received().empty() || bridge.outgoing(slot).peekLength() > 0;
            client->clearReceived();
            while (bridge.outgoing(slot).peekLength() > 0)
                bridge.outgoing(slot).pop();
        }
    }

    // What reached the peer so far, without probes.
    std::vector<Bytes> received()
    {
        std::vector<Bytes> events;
        for (const Bytes& event : client->received())
            if (event != Bytes{kProbe})
                events.push_back(event);
        return events;
    }

    // The peer's events joined, as a receiver puts a message in pieces together.
    Bytes receivedBytes()
    {
        Bytes all;
        for (const Bytes& event : received())
            all.insert(all.end(), event.begin(), event.end());
        return all;
    }

    // JACK's microseconds less the host's, now.
    static int64_t clockShift() { return int64_t(jack_get_time()) - int64_t(hostNanos() / 1000); }

    JackServer jack;
    JackXruns xruns;
    JackMidiBridge bridge;
    size_t slot = JackMidiBridge::kNoSlot;
    JackMidiBridge::Ports ports;
    std::unique_ptr<TestJackClient> client;
};

TEST_F(JackBridge, PortsAreNamedAfterTheEntity)
{
    EXPECT_EQ(ports.capture, "bridge:TVAX Lumaport (St-udio) Port 1 capture");
    EXPECT_EQ(ports.playback, "bridge:TVAX Lumaport (St-udio) Port 1 playback");
    // A second entity of the same name gets ports of its own.
    const size_t twin = bridge.publish("TVAX Lumaport (St:udio) Port 1");
    EXPECT_EQ(bridge.portsOf(twin).capture, "bridge:TVAX Lumaport (St-udio) Port 1 capture 2");
}

TEST_F(JackBridge, DeliveredPacketsArriveAsOneEventPerMessage)
{
    deliver(bridge, {0xF0, 0x01, 0x02, 0xF7});
    deliver(bridge, {0xF8, 0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00, 0xC5, 0x10});
    Packets stray;
    stray.add({0x90, 0x01, 0x01});
    stray.deliverTo(bridge, kDestination + 100); // no such source
    ASSERT_TRUE(pollUntil([&] { return received().size() >= 5; }, 5000));
    EXPECT_EQ(received(),
              (std::vector<Bytes>{{0xF0, 0x01, 0x02, 0xF7}, {0xF8}, {0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}, {0xC5, 0x10}}));
    EXPECT_EQ(bridge.unboundDeliveries(), 1u);
}

// Larger than JACK's port buffer: in pieces over several cycles, nothing lost.
TEST_F(JackBridge, ADumpLargerThanACycleArrivesWholeInPieces)
{
    const Bytes dump = sysex(40'000);
    // The way the driver delivers 70,000 bytes: a piece of 65,535 and the rest.
    const Bytes longer = sysex(70'000, 0x22);
    Bytes expected = dump;
    expected.insert(expected.end(), longer.begin(), longer.end());
    expected.insert(expected.end(), {0x90, 0x3C, 0x40});
    EXPECT_TRUE(unlessCyclesWereMissed(xruns, [&] {
        client->clearReceived();
        deliver(bridge, dump);
        Packets pieces;
        pieces.add(Bytes(longer.begin(), longer.begin() + 65'535));
        pieces.add(Bytes(longer.begin() + 65'535, longer.end()));
        pieces.deliverTo(bridge);
        deliver(bridge, {0x90, 0x3C, 0x40});
        pollUntil([&] { return !received().empty() && received().back() == Bytes{0x90, 0x3C, 0x40}; }, 5'000);
        return receivedBytes() == expected;
    })) << receivedBytes().size() << " of " << expected.size() << " bytes";
    EXPECT_GT(received().size(), 3u) << "the dumps came in pieces";
    EXPECT_EQ(bridge.losses(slot), JackMidiBridge::Losses{});
}

TEST_F(JackBridge, WhatFindsNoRoomIsCountedNeverDroppedUnseen)
{
    // Far more than the ring to JACK holds, all at once.
    const Bytes message = sysex(10'000);
    constexpr uint64_t kMessages = 60;
    EXPECT_TRUE(unlessCyclesWereMissed(xruns, [&] {
        client->clearReceived();
        const uint64_t lostBefore = bridge.losses(slot).toJack;
        for (uint64_t i = 0; i < kMessages; ++i)
            deliver(bridge, message);
        deliver(bridge, {0x90, 0x3C, 0x40});
        const uint64_t lost = bridge.losses(slot).toJack - lostBefore;
        pollUntil([&] { return !received().empty() && received().back() == Bytes{0x90, 0x3C, 0x40}; }, 5'000);
        return lost > 0 && receivedBytes().size() == (kMessages - lost) * message.size() + 3;
    }));
    deliver(bridge, {0x33, 0x44}); // data bytes of no message
    EXPECT_EQ(bridge.losses(slot).outside, 1u);

    // The ring to the card is never read here: what JACK brings beyond it is
    // counted. In waves, which the peer's own ring holds.
    const Bytes event = sysex(1'000);
    constexpr int kWaves = 5, kWave = 20, kEvents = kWaves * kWave;
    EXPECT_TRUE(unlessCyclesWereMissed(xruns, [&] {
        const uint64_t lostBefore = bridge.losses(slot).fromJack;
        for (int wave = 0; wave < kWaves; ++wave) {
            for (int i = 0; i < kWave; ++i)
                client->send(event);
            pollUntil([] { return false; }, 30);
        }
        uint64_t waiting = 0;
        pollUntil([&] {
            MidiEventRing::Event head;
            while (bridge.outgoing(slot).peek(head)) {
                waiting += head.length == event.size();
                bridge.outgoing(slot).pop();
            }
            return waiting + bridge.losses(slot).fromJack - lostBefore >= kEvents;
        }, 5'000);
        const uint64_t lost = bridge.losses(slot).fromJack - lostBefore;
        return lost > 0 && waiting + lost == kEvents;
    }));
}

// A round of events with stamps ahead of now; how far, in frames, each landed
// from one period after its stamp.
std::vector<int32_t> framesOffTheirStamps(JackMidiBridge& bridge, TestJackClient& client, jack_client_t* clock)
{
    constexpr int kEvents = 8;
    constexpr uint64_t kGapNanos = 1'700'000;
    client.clearReceived();
    // Far enough ahead that no cycle finds them late.
    const uint64_t start = hostNanos() + 30'000'000;
    const int64_t shift = int64_t(jack_get_time()) - int64_t(hostNanos() / 1000);
    for (int i = 0; i < kEvents; ++i)
        deliver(bridge, {0x90, uint8_t(0x30 + i), 0x40}, start + i * kGapNanos);
    if (!pollUntil([&] { return client.received().size() >= kEvents; }, 10'000))
        return {};
    const std::vector<jack_time_t> arrived = client.frameTimes();
    std::vector<int32_t> off;
    for (int i = 0; i < kEvents; ++i) {
        const auto stamp = jack_time_t(int64_t((start + i * kGapNanos) / 1000) + shift);
        off.push_back(int32_t(jack_time_to_frames(clock, arrived[i]) - jack_time_to_frames(clock, stamp)) -
                      int32_t(jack_get_buffer_size(clock)));
    }
    return off;
}

// Each event lands one period after its time stamp, to within a few frames,
// so input keeps its timing instead of bunching at the start of a cycle. A
// loaded machine makes the dummy backend skip cycles and reset its clock
// now and then, which throws a round off: a few rounds are allowed.
TEST_F(JackBridge, InputLandsAtTheFrameOfItsTimeStamp)
{
    jack_client_t* clock = jack_client_open("clock", JackNoStartServer, nullptr);
    ASSERT_NE(clock, nullptr);
    std::vector<int32_t> off;
    const auto within = [](const std::vector<int32_t>& round) {
        return !round.empty() && std::all_of(round.begin(), round.end(), [](int32_t n) { return std::abs(n) <= 4; });
    };
    for (int round = 0; round < 5 && !within(off); ++round)
        off = framesOffTheirStamps(bridge, *client, clock);
    jack_client_close(clock);
    EXPECT_TRUE(within(off)) << "frames off their stamps: " << ::testing::PrintToString(off);
}

TEST_F(JackBridge, EventsFromJackWaitForTheSenderWithTheTimeTheyAreDue)
{
    constexpr uint64_t kLateJack = 1'000'000'000;
    const uint64_t before = hostNanos();
    client->send({0xB0, 0x07, 0x64});
    client->send({0xF0, 0x7E, 0xF7});
    ASSERT_TRUE(pollUntil([&] { return readable(bridge.outgoingReadyFd(slot)); }, 5000));
    MidiEventRing& outgoing = bridge.outgoing(slot);
    std::vector<Bytes> sent;
    ASSERT_TRUE(pollUntil([&] {
        MidiEventRing::Event event;
        while (outgoing.peek(event)) {
            if (event.length == 1) { // a late probe
                outgoing.pop();
                continue;
            }
            // Due a period after its frame: about when it was sent, give or
            // take how late a loaded machine's JACK runs its cycles.
            EXPECT_GT(event.time + kLateJack, before);
            EXPECT_LT(event.time, hostNanos() + kLateJack);
            Bytes bytes(event.length);
            outgoing.read(bytes.data());
            sent.push_back(bytes);
        }
        return sent.size() >= 2;
    }, 5000));
    EXPECT_EQ(sent, (std::vector<Bytes>{{0xB0, 0x07, 0x64}, {0xF0, 0x7E, 0xF7}}));
    EXPECT_EQ(bridge.destinationOf(slot), kDestination);
}

TEST_F(JackBridge, UnpublishedPortsGoAwayAndWhatWaitedCountsAsUnsent)
{
    client->send({0x90, 0x3C, 0x40});
    ASSERT_TRUE(pollUntil([&] { return bridge.outgoing(slot).peekLength() > 0; }, 5000));
    bridge.unpublish(slot);
    EXPECT_FALSE(client->portExists(ports.capture));
    EXPECT_FALSE(client->portExists(ports.playback));
    EXPECT_EQ(bridge.losses(slot).unsent, 1u);
    EXPECT_EQ(bridge.destinationOf(slot), 0u);
    deliver(bridge, {0x90, 0x3C, 0x40});
    EXPECT_EQ(bridge.unboundDeliveries(), 1u);
    EXPECT_TRUE(bridge.portsOf(slot).capture.empty());
}

} // namespace
