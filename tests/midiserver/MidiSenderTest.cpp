/*
 * Checks the thread that takes events from a slot's outgoing ring and hands them on as MIDI packet
 * lists at their due times. Tests put events in with bring, create the sender with start, and wait
 * in real time while its callback records each list under lock. What is due is decided by a manual
 * clock, which stands still until a test advances it.
 */
#include "midiserver/MidiSender.h"
#include "mach/HostClock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
constexpr size_t kSlot = 3;
constexpr MIDIEndpointRef kDestination = 77;

struct Sent {
    MIDIEndpointRef destination;
    std::vector<std::pair<MIDITimeStamp, Bytes>> packets;
};

// The test stands in for JACK's thread: it fills the slot's outgoing ring.
class SenderOnARing : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::setHostClock(&clock);
        bridge.bind(kSlot, 0, kDestination);
    }
    void TearDown() override
    {
        // The sender goes first, as its thread works by the clock that is taken away next.
        sender.reset();
        tw::setHostClock(nullptr);
    }

    void start(bool taken = true)
    {
        // The callback runs on the sender's thread; its result tells the sender whether anything
        // took the list.
        sender = std::make_unique<MidiSender>(bridge, kSlot, gate, [this, taken](MIDIEndpointRef to, const MIDIPacketList* list) {
            Sent sent{to, {}};
            const MIDIPacket* packet = list->packet;
            for (uint32_t i = 0; i < list->numPackets; ++i) {
                const Byte* data = packet->data;
                // Copied out: a packet's time need not be aligned for a reference.
                const MIDITimeStamp time = packet->timeStamp;
                sent.packets.emplace_back(time, Bytes(data, data + packet->length));
                // Packets vary in length, so the next one is found from this one, not by index.
                packet = MIDIPacketNext(packet);
            }
            std::lock_guard guard(lock);
            sends.push_back(sent);
            return taken;
        });
    }

    void bring(const Bytes& event, uint64_t due)
    {
        ASSERT_TRUE(bridge.outgoing(kSlot).write(event.data(), event.size(), due));
        // The event is written before the wake-up, so that the woken thread finds it in the ring.
        const uint64_t one = 1;
        ASSERT_EQ(write(bridge.outgoingReadyFd(kSlot), &one, sizeof one), ssize_t(sizeof one));
    }

    size_t sendCount()
    {
        std::lock_guard guard(lock);
        return sends.size();
    }

    // Waits for the sending thread, which needs real time to run.
    bool sendsReach(size_t count)
    {
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (sendCount() >= count)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    tw::ManualClock clock;
    JackMidiBridge bridge;
    DriverGate gate{200ms, [](bool) {}};
    std::mutex lock;
    std::vector<Sent> sends;
    // Declared last and so destroyed first: its callback uses lock and sends.
    std::unique_ptr<MidiSender> sender;
};

TEST_F(SenderOnARing, EachEventGoesWhenDueAndThoseDueTogetherInOneList)
{
    const uint64_t now = clock.nowNanos();
    bring({0x90, 0x3C, 0x40}, now - 1'000);
    bring({0xB0, 0x07, 0x64}, now);
    bring({0xC0, 0x05}, now + 1'000'000'000);
    start();
    ASSERT_TRUE(sendsReach(1));
    // The third is not due yet: give the thread time to send it early.
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(sendCount(), 1u);
    clock.advance(1'000'000'000);
    // Due at the same time as the third event, so both are expected in one packet, C0 05 F8, while
    // the first two, 1,000 ns apart, get a packet each.
    bring({0xF8}, clock.nowNanos());
    ASSERT_TRUE(sendsReach(2));
    std::lock_guard guard(lock);
    EXPECT_EQ(sends[0].destination, kDestination);
    EXPECT_EQ(sends[0].packets, (std::vector<std::pair<MIDITimeStamp, Bytes>>{
                                    {now - 1'000, {0x90, 0x3C, 0x40}}, {now, {0xB0, 0x07, 0x64}}}));
    EXPECT_EQ(sends[1].packets, (std::vector<std::pair<MIDITimeStamp, Bytes>>{
                                    {now + 1'000'000'000, {0xC0, 0x05, 0xF8}}}));
    EXPECT_EQ(bridge.losses(kSlot).unsent, 0u);
}

TEST_F(SenderOnARing, EventsNothingTookCountAsUnsent)
{
    bring({0x90, 0x3C, 0x40}, clock.nowNanos());
    bring({0x80, 0x3C, 0x40}, clock.nowNanos());
    start(false);
    ASSERT_TRUE(sendsReach(1));
    // The callback records the list before it returns false, so the count is read only after the
    // sender is gone.
    sender.reset();
    EXPECT_EQ(bridge.losses(kSlot).unsent, 2u);
}

TEST_F(SenderOnARing, ADueTimeTooFarAheadToBeRightGoesAtOnce)
{
    // One hour ahead on a clock that stands still: only a sender that does not wait can pass.
    bring({0x90, 0x3C, 0x40}, clock.nowNanos() + 3'600'000'000'000u);
    start();
    ASSERT_TRUE(sendsReach(1));
    std::lock_guard guard(lock);
    EXPECT_EQ(sends[0].packets.at(0).second, (Bytes{0x90, 0x3C, 0x40}));
}

TEST_F(SenderOnARing, StoppingEndsTheWaitForAnEventNotYetDue)
{
    // 900 ms ahead is waited for, unlike the hour above, and never comes on a still clock, so only
    // the reset can end the wait.
    bring({0x90, 0x3C, 0x40}, clock.nowNanos() + 900'000'000u);
    start();
    sender.reset();
    EXPECT_EQ(sendCount(), 0u);
    EXPECT_EQ(bridge.outgoing(kSlot).peekLength(), 3u) << "the event stays for whoever sends next";
}

} // namespace
