/*
 * Pushes byte entries into a ring held in ordinary memory and pops them again to check order,
 * wrapping, full and empty states and damaged headers. The fixture hands its own tail to each
 * push, while the consumer side works from the head, tail and ring size in the header at the start
 * of the memory. Tests can therefore overwrite that header between calls to play a misbehaving
 * other side.
 */
#include "kdriver/wire/DataQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using tw::wire::DequeueStatus;

class DataQueue : public ::testing::Test {
protected:
    // Words of 64 bits give the header its alignment, and the extra word makes up for what the
    // division by 8 rounds off.
    DataQueue() : memory(tw::wire::kDataQueueMemorySize / 8 + 1) { tw::wire::initDataQueue(memory.data()); }
    void* queue() { return memory.data(); }
    bool push(const std::vector<uint8_t>& entry) { return tw::wire::enqueueData(queue(), tail, entry.data(), uint32_t(entry.size())); }
    // The size goes in as the capacity and comes back as the entry's length. lastSize keeps it
    // even when the pop fails, while out is then left empty.
    DequeueStatus pop(std::vector<uint8_t>& out, uint32_t capacity = 2048)
    {
        out.resize(capacity);
        uint32_t size = capacity;
        const DequeueStatus status = tw::wire::dequeueData(queue(), tw::wire::kDataQueueMemorySize, out.data(), size);
        out.resize(status == DequeueStatus::Ok ? size : 0);
        lastSize = size;
        return status;
    }
    tw::wire::DataQueueHeader& header() { return *static_cast<tw::wire::DataQueueHeader*>(queue()); }

    std::vector<uint64_t> memory;
    uint32_t tail = 0;
    uint32_t lastSize = 0;
};

TEST_F(DataQueue, EntriesComeOutInOrderAcrossManyWraps)
{
    std::vector<uint8_t> out;
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 1 to 97, so entries start at shifting offsets and the wrap falls at
        // different places.
        const std::vector<uint8_t> a(size_t(round % 97 + 1), uint8_t(round));
        const std::vector<uint8_t> b(1000, uint8_t(~round));
        ASSERT_TRUE(push(a));
        ASSERT_TRUE(push(b));
        ASSERT_TRUE(tw::wire::dataAvailable(queue(), tw::wire::kDataQueueMemorySize));
        ASSERT_EQ(pop(out), DequeueStatus::Ok);
        EXPECT_EQ(out, a);
        ASSERT_EQ(pop(out), DequeueStatus::Ok);
        EXPECT_EQ(out, b);
    }
    EXPECT_EQ(pop(out), DequeueStatus::Empty);
    EXPECT_FALSE(tw::wire::dataAvailable(queue(), tw::wire::kDataQueueMemorySize));
}

TEST_F(DataQueue, EmptyEntryIsAnEntry)
{
    ASSERT_TRUE(tw::wire::enqueueData(queue(), tail, nullptr, 0));
    std::vector<uint8_t> out;
    EXPECT_EQ(pop(out), DequeueStatus::Ok);
    EXPECT_EQ(lastSize, 0u);
    EXPECT_EQ(pop(out), DequeueStatus::Empty);
}

TEST_F(DataQueue, TooSmallBufferLeavesTheEntry)
{
    ASSERT_TRUE(push(std::vector<uint8_t>(100, 3)));
    std::vector<uint8_t> out;
    // One byte short: the pop reports the 100 bytes needed and consumes nothing, so the next pop
    // still finds the entry.
    EXPECT_EQ(pop(out, 99), DequeueStatus::TooSmall);
    EXPECT_EQ(lastSize, 100u);
    EXPECT_EQ(pop(out, 100), DequeueStatus::Ok);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 3));
}

TEST_F(DataQueue, FullQueueRefusesUntilRead)
{
    const std::vector<uint8_t> entry(1020, 1); // 1024 bytes in the ring
    int taken = 0;
    while (push(entry))
        ++taken;
    // One slot of 1024 bytes stays free, because a completely filled ring would have head equal to
    // tail, which reads as empty.
    EXPECT_EQ(taken, int(tw::wire::kDataQueueRingSize / 1024) - 1);
    std::vector<uint8_t> out;
    ASSERT_EQ(pop(out), DequeueStatus::Ok);
    EXPECT_TRUE(push(entry));
}

TEST_F(DataQueue, ConsumerRefusesAHeaderItCannotTrust)
{
    // This entry takes a 4-byte length and 3 data bytes, so the last case's tail of 4 cuts it off
    // right after the length.
    ASSERT_TRUE(push({1, 2, 3}));
    std::vector<uint8_t> out;
    const struct {
        const char* name;
        uint32_t head, tail, ring;
    } cases[] = {
        {"head beyond the ring", tw::wire::kDataQueueRingSize, 8, tw::wire::kDataQueueRingSize},
        {"unaligned head", 2, 8, tw::wire::kDataQueueRingSize},
        {"ring beyond the mapping", 0, 8, tw::wire::kDataQueueRingSize * 2},
        {"entry beyond the tail", 0, 4, tw::wire::kDataQueueRingSize},
    };
    for (const auto& c : cases) {
        header().head = c.head;
        header().tail = c.tail;
        header().ringSize = c.ring;
        EXPECT_EQ(pop(out), DequeueStatus::Corrupt) << c.name;
        EXPECT_FALSE(tw::wire::dataAvailable(queue(), tw::wire::kDataQueueMemorySize)) << c.name;
    }
}

TEST_F(DataQueue, ProducerIgnoresAWildHead)
{
    // 3 lies inside the ring but is unaligned; the ring size plus 4 is aligned but outside. Either
    // must stop the push, although the ring has room.
    header().head = 3;
    EXPECT_FALSE(push({1}));
    header().head = tw::wire::kDataQueueRingSize + 4;
    EXPECT_FALSE(push({1}));
}

} // namespace
