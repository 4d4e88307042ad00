/*
 * Checks the DDS frequency calculation against a table that pairs a set of settings with the
 * expected frequency in hertz. Coarse and fine each count from -1000 to 1000, worth up to 4 % and
 * 0.4 %, and they multiply: 192192 * 1.04 * 1.004 gives 200679. An offset outside that range, or
 * one whose switch is off, leaves the base frequency as it is.
 */
#include "settings/DDSFrequency.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FrequencyCase {
    DDSSettings dds;
    uint32_t hz;
};

// GoogleTest finds this by its name and prints the expected frequency for a case instead of its
// raw bytes.
void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(Frequency, FromSettings)
{
    EXPECT_EQ(DDSFrequency(GetParam().dds), GetParam().hz);
}

// Fields: Active, Frequency, Multiplier, Coarse, CoarseActive, Fine, FineActive.
INSTANTIATE_TEST_SUITE_P(
    Settings, Frequency,
    ::testing::Values(FrequencyCase{{1, 2, 1, 500, 1, 0, 0}, 48960}, FrequencyCase{{1, 7, 2, 0, 0, 0, 0}, 88200},
                      FrequencyCase{{1, 1, 3, 1000, 1, 1000, 1}, 200679},
                      FrequencyCase{{1, 9, 1, -1000, 1, -1000, 1}, 30597}, FrequencyCase{{0, 0, 0, 0, 0, 0, 0}, 44100},
                      FrequencyCase{{1, 2, 1, 1001, 1, 0, 0}, 48000}, FrequencyCase{{1, 2, 1, -1001, 1, 0, 0}, 48000},
                      FrequencyCase{{1, 2, 1, 500, 0, 0, 0}, 48000}, FrequencyCase{{1, 2, 1, 0, 0, 1000, 1}, 48192},
                      FrequencyCase{{1, 10, 4, 0, 0, 0, 0}, 44100}, FrequencyCase{{1, 3, 2, 0, 0, 0, 0}, 95904},
                      FrequencyCase{{1, 4, 1, 0, 0, 0, 0}, 46080}, FrequencyCase{{1, 5, 1, 0, 0, 0, 0}, 45937},
                      FrequencyCase{{1, 6, 1, 0, 0, 0, 0}, 44144}, FrequencyCase{{1, 8, 3, 0, 0, 0, 0}, 176224}));

} // namespace
