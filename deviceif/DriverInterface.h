#pragma once
// The kernel driver's user client: service class, method selectors and the
// records it exchanges. Shared by all three programs.
#include <cstdint>

constexpr const char* kTidewellServiceClass = "com_Orv_driver_TidewellDSPDevice";

enum DriverSelector : uint32_t {
    kSelWriteRegister = 2,
    kSelReadStatus = 3,
    kSelReadMeters = 4,
    kSelWriteFifoWord = 5,
    kSelWriteMidiData = 7,
    kSelOpenMidi = 8,
    kSelStartMidi = 9,
    kSelStopMidi = 10,
    kSelCloseMidi = 11,
    kSelReadSlotName = 13,
    kSelWriteDDSFrequency = 14,
};

constexpr int kCardNameSize = 32;
constexpr int kCrossPoints = 1456;

// Meter block of ReadMeters: 238 big-endian 32-bit words.
struct PEAK_RMS_LEVEL {
    uint32_t inputPeak[26];
    uint32_t inputRms[52];
    uint32_t playbackPeak[26];
    uint32_t playbackRms[52];
    uint32_t outputPeak[28];
    uint32_t outputRms[52];
    uint32_t speedMode;
    uint32_t cardType;
};
static_assert(sizeof(PEAK_RMS_LEVEL) == 952);

// One block of WriteMidiData, host byte order.
struct MIDI_DATA {
    uint32_t port;
    uint32_t count;
    uint32_t offset;
    uint8_t data[64];
};
static_assert(sizeof(MIDI_DATA) == 76);

// One record of the MIDI input queue, host byte order; n + 16 bytes long.
struct MIDI_IN_DATA {
    uint64_t timeStamp;
    uint8_t port;
    uint8_t n;
    uint8_t data[128];
};
constexpr int kMidiInHeaderSize = 10;
constexpr int kMidiInPadding = 6;
constexpr int kMidiQueueEntryMax = 1024;

// A word of the big-endian meter block in host order, and back.
inline uint32_t meterWord(uint32_t stored)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(stored);
#else
    return stored;
#endif
}
inline uint32_t meterStored(uint32_t word) { return meterWord(word); }
