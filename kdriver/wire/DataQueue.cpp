/*
 * Passes variable-length entries through a ring in shared memory without a lock, one side writing
 * and the other reading. The producer copies an entry in, then publishes it by storing the tail
 * with release order. The consumer loads the tail with acquire order, checks the entry, copies it
 * out and only then gives the space back by storing the head. Equal head and tail mean empty, so
 * the producer refuses an entry that would make them meet.
 */
#include "kdriver/wire/DataQueue.h"

#include <cstring>
#include <new>

namespace tw::wire {
namespace {

// Cannot be mistaken for a size, since enqueueData refuses any size above the ring's.
constexpr uint32_t kWrapMarker = 0xFFFFFFFFu;

// A size of 5 takes 4 + 8 = 12 bytes. Sizes near the 32-bit limit would wrap, so locate compares
// the size with the ring first.
uint32_t footprint(uint32_t size) { return 4 + ((size + 3) & ~3u); }

uint8_t* ringOf(void* memory) { return static_cast<uint8_t*>(memory) + sizeof(DataQueueHeader); }

uint32_t readWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

struct Entry {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The entry at the consumer's place, after a wrap marker if there is one.
DequeueStatus locate(void* memory, size_t mappedSize, Entry& entry)
{
    if (mappedSize < sizeof(DataQueueHeader))
        return DequeueStatus::Corrupt;
    auto* header = static_cast<DataQueueHeader*>(memory);
    const uint32_t ring = header->ringSize;
    const uint32_t tail = header->tail.load(std::memory_order_acquire);
    uint32_t head = header->head.load(std::memory_order_relaxed);
    if (ring < 8 || ring % 4 || ring > mappedSize - sizeof(DataQueueHeader) || head >= ring || tail >= ring ||
        head % 4 || tail % 4)
        return DequeueStatus::Corrupt;
    if (head == tail)
        return DequeueStatus::Empty;
    const uint8_t* bytes = ringOf(memory);
    // Head is below ring and both are multiples of 4, so a whole word lies here.
    uint32_t size = readWord(bytes + head);
    if (size == kWrapMarker) {
        if (head < tail)
            return DequeueStatus::Corrupt;
        head = 0;
        if (head == tail)
            return DequeueStatus::Corrupt;
        size = readWord(bytes);
    }
    const uint32_t room = tail > head ? tail - head : ring - head;
    if (size > ring || footprint(size) > room)
        return DequeueStatus::Corrupt;
    entry.offset = head;
    entry.size = size;
    return DequeueStatus::Ok;
}

} // namespace

void initDataQueue(void* memory)
{
    auto* header = new (memory) DataQueueHeader{};
    header->ringSize = kDataQueueRingSize;
}

bool enqueueData(void* memory, uint32_t& tail, const void* data, uint32_t size)
{
    auto* header = static_cast<DataQueueHeader*>(memory);
    constexpr uint32_t ring = kDataQueueRingSize;
    const uint32_t head = header->head.load(std::memory_order_acquire);
    const uint32_t need = footprint(size);
    if (size > ring || head >= ring || head % 4 || tail >= ring)
        return false;
    uint32_t at = tail;
    if (tail >= head) {
        // With tail at 16376 only 8 bytes are left. A size of 5 needs 12, so the marker goes at
        // 16376, the entry at 0, and tail becomes 12, provided head is above 12. An exact fit with
        // head at 0 would bring tail to 0 and make a full ring look empty.
        if (ring - tail < need || (ring - tail == need && head == 0)) {
            // Wrap: the entry goes to the front, which must leave a gap before head.
            if (need >= head)
                return false;
            std::memcpy(ringOf(memory) + tail, &kWrapMarker, 4);
            at = 0;
        }
    } else if (tail + need >= head) {
        return false;
    }
    uint8_t* bytes = ringOf(memory);
    std::memcpy(bytes + at, &size, 4);
    if (size)
        std::memcpy(bytes + at + 4, data, size);
    tail = (at + need) % ring;
    header->tail.store(tail, std::memory_order_release);
    return true;
}

DequeueStatus dequeueData(void* memory, size_t mappedSize, void* out, uint32_t& size)
{
    Entry entry;
    const DequeueStatus status = locate(memory, mappedSize, entry);
    if (status != DequeueStatus::Ok)
        return status;
    const uint32_t capacity = size;
    size = entry.size;
    // Head has not moved, so the same entry comes back on the next call.
    if (entry.size > capacity)
        return DequeueStatus::TooSmall;
    auto* header = static_cast<DataQueueHeader*>(memory);
    if (entry.size)
        std::memcpy(out, ringOf(memory) + entry.offset + 4, entry.size);
    header->head.store((entry.offset + footprint(entry.size)) % header->ringSize, std::memory_order_release);
    return DequeueStatus::Ok;
}

bool dataAvailable(void* memory, size_t mappedSize)
{
    Entry entry;
    return locate(memory, mappedSize, entry) == DequeueStatus::Ok;
}

} // namespace tw::wire
