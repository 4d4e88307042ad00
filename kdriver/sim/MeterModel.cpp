/*
 * Computes a complete meter block in two passes over freshly rendered signals. The first renders
 * 512 samples for each input and playback and measures them before gain applies. The second sums
 * those same buffers into each output through its row of the gain matrix and measures the sum.
 * Nothing carries over between calls, so equal arguments give equal blocks and a caller can keep
 * the result.
 */
#include "kdriver/sim/MeterModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tw::kdriver {
namespace {

void render(const TestSignal& signal, int channel, float* out)
{
    // Decibels to a linear peak: -20 dBFS gives 10^-1 = 0.1, and 0 dBFS gives 1.0.
    const float amplitude = float(std::pow(10.0, signal.dbfs / 20.0));
    switch (signal.kind) {
    case TestSignal::Silence:
        std::fill(out, out + kMeterBlock, 0.0f);
        break;
    case TestSignal::Sine: {
        static const std::array<float, kSinePeriod> period = [] {
            std::array<float, kSinePeriod> table{};
            for (int i = 0; i < kSinePeriod; ++i)
                table[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / kSinePeriod));
            return table;
        }();
        // The block holds whole periods of the sine, so no partial cycle skews its mean square.
        for (int i = 0; i < kMeterBlock; ++i)
            out[i] = amplitude * period[size_t(i % kSinePeriod)];
        break;
    }
    case TestSignal::Noise: {
        // The same noise at every read, different on every channel.
        uint32_t state = 0x9E3779B9u * uint32_t(channel + 1);
        for (int i = 0; i < kMeterBlock; ++i) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^23 run from 0 to just under 2; subtracting 1 centres
            // the noise on zero.
            out[i] = amplitude * (float(state >> 8) / float(1u << 23) - 1.0f);
        }
        break;
    }
    }
}

void store(uint32_t* peak, uint32_t* rms, int index, const MeterReading& reading)
{
    peak[index] = meterStored(reading.peakWord);
    if (rms) {
        // The high word goes first: index 5 fills words 10 and 11.
        rms[2 * index] = meterStored(uint32_t(reading.rms >> 32));
        rms[2 * index + 1] = meterStored(uint32_t(reading.rms));
    }
}

} // namespace

MeterReading measure(const float* samples, int count)
{
    double peak = 0.0;
    double squares = 0.0;
    int overs = 0;
    for (int i = 0; i < count; ++i) {
        // Limited before measuring, so a sample of 1.5 reads as full scale, while the over count
        // looks at the raw value.
        const double sample = std::clamp(double(samples[i]), -1.0, 1.0);
        const double magnitude = std::abs(sample) * kFullScale;
        if (std::abs(samples[i]) > 1.0f) // clipped
            ++overs;
        peak = std::max(peak, magnitude);
        squares += magnitude * magnitude;
    }
    MeterReading reading;
    const uint32_t level = std::min<uint32_t>(uint32_t(std::lround(peak)), kFullScale);
    reading.peakWord = level << 8 | uint32_t(std::min(overs, 15));
    // An empty block reads 0 instead of dividing by zero. For a constant full-scale signal the
    // product is about 9.22e18, which still fits in 64 bits.
    reading.rms = count ? uint64_t(squares / count * double(kRmsScale)) : 0;
    return reading;
}

PEAK_RMS_LEVEL computeMeterBlock(const std::array<TestSignal, kChannels>& signals,
                                 const std::array<int32_t, kCrossPoints>& gains, int speedMode, int cardType)
{
    PEAK_RMS_LEVEL block{};
    std::vector<float> channel(size_t(kChannels) * kMeterBlock);
    bool sounding[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        sounding[c] = signals[size_t(c)].kind != TestSignal::Silence;
        render(signals[size_t(c)], c, &channel[size_t(c) * kMeterBlock]);
        const MeterReading reading = measure(&channel[size_t(c) * kMeterBlock], kMeterBlock);
        if (c < kInputs)
            store(block.inputPeak, block.inputRms, c, reading);
        else
            store(block.playbackPeak, block.playbackRms, c - kInputs, reading);
    }
    std::vector<float> mix(kMeterBlock);
    for (int row = 0; row < kOutputs; ++row) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int c = 0; c < kChannels; ++c) {
            const int32_t gain = gains[size_t(row * kChannels + c)];
            if (!sounding[c] || gain == 0)
                continue;
            // A gain of 16384 halves the channel. Sums beyond 1.0 are left in the mix, where
            // measure counts them as overs.
            const float factor = float(gain) / 32768.0f;
            const float* in = &channel[size_t(c) * kMeterBlock];
            for (int i = 0; i < kMeterBlock; ++i)
                mix[size_t(i)] += factor * in[i];
        }
        // The block has RMS room for 26 outputs only.
        store(block.outputPeak, row < 26 ? block.outputRms : nullptr, row,
              measure(mix.data(), kMeterBlock));
    }
    block.speedMode = meterStored(uint32_t(speedMode));
    block.cardType = meterStored(uint32_t(cardType));
    return block;
}

} // namespace tw::kdriver
