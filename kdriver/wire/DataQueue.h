#pragma once
// The MIDI input queue as it lies in memory shared by the driver (the only
// producer) and one client (the only consumer): a header, then a ring of
// entries, each a 32-bit size and its bytes padded to 4. The consumer checks
// everything it reads, since the other side wrote it.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tw::wire {

struct DataQueueHeader {
    std::atomic<uint32_t> head; // consumer's offset into the ring
    std::atomic<uint32_t> tail; // producer's offset
    uint32_t ringSize;
    uint32_t reserved;
};
static_assert(sizeof(DataQueueHeader) == 16);

constexpr uint32_t kDataQueueRingSize = 16 * 1024;
constexpr size_t kDataQueueMemorySize = sizeof(DataQueueHeader) + kDataQueueRingSize;

// Sets up an empty queue in memory of kDataQueueMemorySize bytes.
void initDataQueue(void* memory);

// False when the entry does not fit now. The producer keeps its own tail and
// ring size: the consumer can write the shared header.
bool enqueueData(void* memory, uint32_t& tail, const void* data, uint32_t size);

enum class DequeueStatus { Ok, Empty, TooSmall, Corrupt };

// mappedSize bounds every access. On Ok and TooSmall size holds the entry's size.
DequeueStatus dequeueData(void* memory, size_t mappedSize, void* out, uint32_t& size);
bool dataAvailable(void* memory, size_t mappedSize);

} // namespace tw::wire
