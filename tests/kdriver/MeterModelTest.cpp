/*
 * Sets test signals and gains, then checks the 238 words of the meter block. Peaks take one word
 * per channel: inputs from word 0, playbacks from 78, outputs from 156. RMS values take two words
 * per channel, from 26, 104 and 184. Word 236 holds the speed mode and word 237 the card type.
 * Each read reflects the signals and gains as they stand at that moment.
 */
#include "SimFixture.h"

#include <cmath>

namespace {

constexpr double kRmsFullScale = 9.222243938193244e18;

// The level is the 23 bits above the lowest byte, so full scale reads 8388607; the lowest four
// bits count overs.
uint32_t peakLevel(uint32_t word) { return word >> 8 & 0x7FFFFF; }
uint32_t overCount(uint32_t word) { return word & 0xF; }
// high is the index of the upper 32 bits, with the lower 32 in the next word. The value is a mean
// square, hence the root.
double rmsOf(const std::array<uint32_t, 238>& words, int high)
{
    const uint64_t value = uint64_t(words[size_t(high)]) << 32 | words[size_t(high) + 1];
    return std::sqrt(double(value) / kRmsFullScale); // as the meters read it
}

TEST(MeterModel, SilenceReadsZeroEverywhere)
{
    SimFixture f(R"([{"type":2}])");
    const auto words = f.meters();
    for (int i = 0; i < 236; ++i)
        EXPECT_EQ(words[size_t(i)], 0u) << i;
    EXPECT_EQ(words[236], 0u);
    EXPECT_EQ(words[237], 2u);
}

TEST(MeterModel, SineAndNoiseReadTheirLevels)
{
    SimFixture f(R"([{"type":0}])");
    f.ctl({"set", "0", "signal.in3=sine:-6", "signal.play25=noise:-20", "signal.in0=sine:0"});
    const auto words = f.meters();
    // About 0.501, so the peak should be near 4204262 and the RMS of the sine near 0.354.
    const double half = std::pow(10.0, -6.0 / 20.0);
    EXPECT_NEAR(peakLevel(words[3]), half * 8388607, 2);
    EXPECT_EQ(overCount(words[3]), 0u);
    EXPECT_NEAR(rmsOf(words, 26 + 6), half / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(peakLevel(words[0]), 8388607u); // full scale, not beyond it
    EXPECT_EQ(overCount(words[0]), 0u);
    const double noise = std::pow(10.0, -1.0);
    // Noise may not exceed its amplitude of 0.1, but its peak must come within a tenth of it.
    EXPECT_LE(peakLevel(words[78 + 25]), uint32_t(noise * 8388607) + 1);
    EXPECT_GT(peakLevel(words[78 + 25]), uint32_t(noise * 0.9 * 8388607));
    EXPECT_NEAR(rmsOf(words, 104 + 50), noise / std::sqrt(3.0), noise * 0.05); // uniform noise
    EXPECT_EQ(words[1], 0u);
}

TEST(MeterModel, OutputsMixThroughTheGainMatrix)
{
    SimFixture f(R"([{"type":2}])");
    f.ctl({"set", "0", "signal.in0=sine:-12", "signal.play0=sine:-12"});
    // Row 0: input 0 at unity and playback 0 at unity, in phase: +6 dB.
    f.call(kSelWriteRegister, {0x400, 0x8000});          // cross-points 0 and 1
    // Register 13 holds cross-points 26 and 27, and column 26 is the first playback.
    f.call(kSelWriteRegister, {0x400 + 13, 0x8000});     // cross-point 26: playback 0
    // A row takes 26 registers, so register 39 holds cross-point 78 = 52 + 26: output 1, playback
    // 0.
    f.call(kSelWriteRegister, {0x400 + 26 + 13, 0x4000}); // row 1, playback 0 at half
    const auto words = f.meters();
    const double quarter = std::pow(10.0, -12.0 / 20.0);
    EXPECT_NEAR(peakLevel(words[156]), 2 * quarter * 8388607, 4);
    EXPECT_NEAR(peakLevel(words[157]), 0.5 * quarter * 8388607, 4);
    EXPECT_NEAR(rmsOf(words, 184), 2 * quarter / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(words[158], 0u);
}

TEST(MeterModel, ClippedOutputCountsOvers)
{
    SimFixture f(R"([{"type":0}])");
    f.ctl({"set", "0", "signal.in0=sine:0"});
    f.call(kSelWriteFifoWord, {0xFFFF}); // cross-point 0 at twice unity
    const auto words = f.meters();
    EXPECT_EQ(peakLevel(words[156]), 8388607u);
    // The count has four bits and stops at 15 instead of wrapping.
    EXPECT_EQ(overCount(words[156]), 15u);
    // A sine at twice full scale, cut off at 1.0, has an RMS of about 0.88; without clipping it
    // would be 1.41.
    EXPECT_NEAR(rmsOf(words, 184), 0.9, 0.05);
}

TEST(MeterModel, EveryReadShowsTheLatestSignalsAndGains)
{
    SimFixture f(R"([{"type":0}])");
    EXPECT_EQ(f.meters()[2], 0u);
    f.ctl({"set", "0", "signal.in2=sine:-6"});
    EXPECT_NE(f.meters()[2], 0u);
    EXPECT_EQ(f.meters()[156], 0u);
    f.call(kSelWriteFifoWord, {2u * 65536 + 32768});
    // 32768 is unity, so the output's word must equal the input's bit for bit.
    EXPECT_EQ(f.meters()[156], f.meters()[2]);
    f.call(kSelWriteFifoWord, {2u * 65536});
    EXPECT_EQ(f.meters()[156], 0u);
    f.ctl({"set", "0", "signal.in2=silence"});
    EXPECT_EQ(f.meters()[2], 0u);
}

TEST(MeterModel, SpeedModeFollowsTheRate)
{
    SimFixture f(R"([{"type":3,"rate":44100}])");
    EXPECT_EQ(f.meters()[236], 0u);
    f.ctl({"set", "0", "rate=88200"});
    EXPECT_EQ(f.meters()[236], 1u);
    f.ctl({"set", "0", "rate=176400"});
    EXPECT_EQ(f.meters()[236], 2u);
}

TEST(MeterModel, ShortBufferIsRefused)
{
    SimFixture f(R"([{"type":0}])");
    // The block is 238 * 4 = 952 bytes, so this buffer is one byte short.
    EXPECT_NE(f.call(kSelReadMeters, {1, 1, 1}, {}, 951).result, 0);
}

} // namespace
