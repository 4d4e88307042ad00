#pragma once
// The card's metering DSP: one block of test signal per input and playback,
// the outputs mixed through the gain matrix, and the peak and RMS readings
// that the meter block carries.
#include "deviceif/DriverInterface.h"
#include "kdriver/sim/TestSignal.h"

#include <array>
#include <cstdint>

namespace tw::kdriver {

constexpr int kInputs = 26;
constexpr int kPlaybacks = 26;
constexpr int kOutputs = 28;
constexpr int kChannels = kInputs + kPlaybacks;
constexpr int32_t kFullScale = 8388607;
// The card's RMS value is the mean square of 23-bit samples times this.
constexpr uint64_t kRmsScale = 131056;
// Samples in one metering block: eight periods of the test sine.
constexpr int kMeterBlock = 512;
constexpr int kSinePeriod = 64;

struct MeterReading {
    uint32_t peakWord = 0; // level in bits 8..30, over count in bits 0..3
    uint64_t rms = 0;
};

// One channel's reading from its samples (full scale is 1.0).
MeterReading measure(const float* samples, int count);

// The meter block, words stored big-endian. gains: row * 52 + channel, 32768
// = unity, the 16-bit value that the card holds.
PEAK_RMS_LEVEL computeMeterBlock(const std::array<TestSignal, kChannels>& signals,
                                 const std::array<int32_t, kCrossPoints>& gains, int speedMode, int cardType);

} // namespace tw::kdriver
