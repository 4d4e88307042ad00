#include "midiserver/JackMidiBridge.h"
#include "JackServer.h"
#include "Polling.h"
#include "TestJackClient.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr MIDIEndpointRef kSource = 11;
constexpr MIDIEndpointRef kDestination = 12;

// One packet holding the bytes, as a driver delivers it.
struct OnePacket {
    explicit OnePacket(const Bytes& bytes)
    {
        storage.resize(kMIDIPacketListHeaderSize + kMIDIPacketHeaderSize + bytes.size());
        list = reinterpret_cast<MIDIPacketList*>(storage.data());
        MIDIPacketListAdd(list, storage.size(), MIDIPacketListInit(list), 0, bytes.size(), bytes.data());
    }
    std::vector<uint8_t> storage;
    MIDIPacketList* list;
};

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
        ports = bridge.publish(kSource, kDestination, "TVAX Lumaport (St:udio) Port 1");
        client = std::make_unique<TestJackClient>("peer");
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(client->connect(ports.capture, client->inName()));
        ASSERT_TRUE(client->connect(client->outName(), ports.playback));
        // JACK makes a connection carry data some cycles later; events before
        // that are lost. Active sensing probes both ways until one arrives.
        ASSERT_TRUE(pollUntil([&] {
            bridge.deliver(kSource, OnePacket({kProbe}).list);
            return pollUntil([&] { return !client->received().empty(); }, 50);
        }, 10'000));
        bool probed = false;
        ASSERT_TRUE(pollUntil([&] {
            client->send({kProbe});
            pollUntil([&] {
                bridge.drainSends([&](MIDIEndpointRef, const Byte*, size_t) { probed = true; });
                return probed;
            }, 50);
            return probed;
        }, 10'000));
    }

    // What reached the peer, without the probes.
    std::vector<Bytes> receivedWithoutProbes()
    {
        std::vector<Bytes> events;
        for (const Bytes& event : client->received())
            if (event != Bytes{kProbe})
                events.push_back(event);
        return events;
    }

    // Sends drained from the bridge, without the probes.
    void drainWithoutProbes(std::vector<std::pair<MIDIEndpointRef, Bytes>>& sent)
    {
        bridge.drainSends([&](MIDIEndpointRef destination, const Byte* data, size_t length) {
            if (!(length == 1 && data[0] == kProbe))
                sent.emplace_back(destination, Bytes(data, data + length));
        });
    }

    static constexpr uint8_t kProbe = 0xFE;

    JackServer jack;
    JackMidiBridge bridge;
    JackMidiBridge::Ports ports;
    std::unique_ptr<TestJackClient> client;
};

TEST_F(JackBridge, PortsAreNamedAfterTheEntity)
{
    EXPECT_EQ(ports.capture, "bridge:TVAX Lumaport (St-udio) Port 1 capture");
    EXPECT_EQ(ports.playback, "bridge:TVAX Lumaport (St-udio) Port 1 playback");
    // A second entity of the same name gets ports of its own.
    const auto twin = bridge.publish(21, 22, "TVAX Lumaport (St:udio) Port 1");
    EXPECT_EQ(twin.capture, "bridge:TVAX Lumaport (St-udio) Port 1 capture 2");
}

TEST_F(JackBridge, DeliveredPacketsArriveAsOneEventPerMessage)
{
    bridge.deliver(kSource, OnePacket({0xF0, 0x01, 0x02, 0xF7}).list);
    bridge.deliver(kSource, OnePacket({0xF8, 0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00, 0xC5, 0x10}).list);
    bridge.deliver(kDestination + 100, OnePacket({0x90, 0x01, 0x01}).list); // no such source
    ASSERT_TRUE(pollUntil([&] { return receivedWithoutProbes().size() >= 5; }, 5000));
    EXPECT_EQ(receivedWithoutProbes(),
              (std::vector<Bytes>{{0xF0, 0x01, 0x02, 0xF7}, {0xF8}, {0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}, {0xC5, 0x10}}));
}

TEST_F(JackBridge, EventsFromJackWaitForTheSendingThread)
{
    client->send({0xB0, 0x07, 0x64});
    client->send({0xF0, 0x7E, 0xF7});
    std::vector<std::pair<MIDIEndpointRef, Bytes>> sent;
    ASSERT_TRUE(pollUntil([&] { return readable(bridge.sendReadyFd()); }, 5000));
    ASSERT_TRUE(pollUntil([&] { drainWithoutProbes(sent); return sent.size() >= 2; }, 5000));
    EXPECT_EQ(sent, (std::vector<std::pair<MIDIEndpointRef, Bytes>>{{kDestination, {0xB0, 0x07, 0x64}},
                                                                      {kDestination, {0xF0, 0x7E, 0xF7}}}));
    EXPECT_FALSE(readable(bridge.sendReadyFd()));
}

TEST_F(JackBridge, UnpublishedPortsGoAway)
{
    bridge.unpublish(kSource, kDestination);
    EXPECT_FALSE(bridge.isPublished(kSource));
    EXPECT_FALSE(client->portExists(ports.capture));
    EXPECT_FALSE(client->portExists(ports.playback));
    bridge.deliver(kSource, OnePacket({0x90, 0x3C, 0x40}).list);
    EXPECT_TRUE(bridge.portsOf(kSource, kDestination).capture.empty());
}

} // namespace
