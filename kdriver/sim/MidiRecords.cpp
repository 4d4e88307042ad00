/*
 * Cuts the bytes into records and fills queue entries in order, giving no entry at all for empty
 * input.
 */
#include "kdriver/sim/MidiRecords.h"

#include "deviceif/DriverInterface.h"

#include <algorithm>
#include <cstring>

namespace tw::kdriver {

std::vector<std::vector<uint8_t>> packMidiRecords(uint64_t timeStamp, uint8_t port, std::span<const uint8_t> bytes)
{
    constexpr size_t kMaxRecordBytes = 128;
    constexpr size_t kRecordOverhead = kMidiInHeaderSize + kMidiInPadding;
    std::vector<std::vector<uint8_t>> entries;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t n = std::min(kMaxRecordBytes, bytes.size() - done);
        // A full record takes 144 bytes, so seven make 1008 and an eighth opens a new entry. 300
        // bytes become records of 144, 144 and 60 in one entry.
        if (entries.empty() || entries.back().size() + n + kRecordOverhead > size_t(kMidiQueueEntryMax))
            entries.emplace_back();
        std::vector<uint8_t>& entry = entries.back();
        const size_t at = entry.size();
        entry.resize(at + n + kRecordOverhead, 0);
        std::memcpy(&entry[at], &timeStamp, 8);
        entry[at + 8] = port;
        entry[at + 9] = uint8_t(n);
        std::memcpy(&entry[at + kMidiInHeaderSize], bytes.data() + done, n);
        done += n;
    }
    return entries;
}

} // namespace tw::kdriver
