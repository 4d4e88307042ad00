#pragma once
// Bytes that arrived at a card's MIDI port as queue entries of MIDI_IN_DATA
// records: n + 16 bytes each (time stamp, port, n, bytes, padding), n from 1
// to 128, at most 1024 bytes per entry.
#include <cstdint>
#include <span>
#include <vector>

namespace tw::kdriver {

std::vector<std::vector<uint8_t>> packMidiRecords(uint64_t timeStamp, uint8_t port, std::span<const uint8_t> bytes);

} // namespace tw::kdriver
