// The client's side of the MIDI queue: whatever the shared memory holds, a
// dequeue stays inside it.
#include "kdriver/wire/DataQueue.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint64_t> memory(tw::wire::kDataQueueMemorySize / 8);
    std::memcpy(memory.data(), data, std::min(size, tw::wire::kDataQueueMemorySize));
    uint8_t out[1024];
    for (int i = 0; i < 64 && tw::wire::dataAvailable(memory.data(), tw::wire::kDataQueueMemorySize); ++i) {
        uint32_t entry = sizeof(out);
        if (tw::wire::dequeueData(memory.data(), tw::wire::kDataQueueMemorySize, out, entry) !=
            tw::wire::DequeueStatus::Ok)
            break;
    }
    return 0;
}
