// The driver filling a connection's MIDI queue while the client, which maps
// the same memory, writes what it likes into the header: the driver's writes
// stay inside the ring whatever it reads there, and so do the client's reads.
#include "kdriver/wire/DataQueue.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the queue's size, so that any access beyond it is caught.
    const auto memory = std::make_unique<uint64_t[]>(tw::wire::kDataQueueMemorySize / 8);
    tw::wire::initDataQueue(memory.get());
    auto* header = reinterpret_cast<tw::wire::DataQueueHeader*>(memory.get());
    uint32_t tail = 0; // the driver's own
    static uint8_t entry[tw::wire::kDataQueueRingSize + 8];
    uint8_t out[1024];
    for (size_t at = 0; at < size;) {
        const uint8_t op = data[at++];
        uint32_t word = 0;
        const size_t taken = std::min<size_t>(4, size - at);
        std::memcpy(&word, data + at, taken);
        at += taken;
        switch (op % 6) {
        case 0: // the driver queues an entry of a size the input picks
            std::memset(entry, op, sizeof(entry));
            tw::wire::enqueueData(memory.get(), tail, entry, word % sizeof(entry));
            break;
        case 1: // the client scribbles on the shared head, the tail or the ring size
            header->head.store(word);
            break;
        case 2:
            header->tail.store(word);
            break;
        case 3:
            header->ringSize = word;
            break;
        case 4: { // the client takes an entry
            uint32_t room = word % (sizeof(out) + 1);
            tw::wire::dequeueData(memory.get(), tw::wire::kDataQueueMemorySize, out, room);
            break;
        }
        default:
            tw::wire::dataAvailable(memory.get(), tw::wire::kDataQueueMemorySize);
            break;
        }
    }
    return 0;
}
