/*
 * Pins the fader arithmetic to known numbers: position to gain, the law and its inverse, the texts
 * for level and pan, the row bounds and the conversion from double to int. Positions run from 0 to
 * 1096 and gains from 0 to 65536, with 32768 as unity. The functions are called directly, without
 * a mixer window.
 */
#include "mixer/core/FaderLaw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

TEST(FaderLaw, PositionConstantsSitOnTheLawsUnityPoint)
{
    EXPECT_EQ(ndb, 856);
    EXPECT_EQ(m6db, 861);
}

TEST(FaderLaw, PosToIntGivesTheNotchAndTheEnds)
{
    // Positions 856, 860 and 863 share the exact unity gain, while 855 and 864 lie on the curve at
    // either side. Positions outside 0 to 1096 take the gain of the nearer end.
    const struct {
        int position, gain;
    } cases[] = {
        {855, 32225}, {856, 32768}, {860, 32768}, {863, 32768}, {864, 33114}, {1095, 65347},
        {1096, 65536}, {5000, 65536}, {0, 0}, {-7, 0}, {1, 9}, {8, 76}, {548, 11955},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosToInt(c.position), c.gain) << "position " << c.position;
}

TEST(FaderLaw, LawAndInverseMeetAtKnownPoints)
{
    const double eCubed = std::exp(3.0);
    EXPECT_DOUBLE_EQ(Log2Lin(0.0), 0.0);
    EXPECT_DOUBLE_EQ(Log2Lin(1.0), 2.0);
    EXPECT_NEAR(Log2Lin(0.5), 0.36485, 1e-5);
    // Solves the law for a gain of 1.0 by hand, so it is checked without leaning on Lin2Log.
    EXPECT_NEAR(Log2Lin(std::log((eCubed - 1) / 2 + 1) / 3), 1.0, 1e-12);
    EXPECT_NEAR(Lin2Log(1.0), 0.78515, 1e-5);
    EXPECT_DOUBLE_EQ(Lin2Log(2.0), 1.0);
    // The inverse does not stop at the top: a gain above 2.0 gives a value above 1.
    EXPECT_GT(Lin2Log(3.0), 1.0);
    for (double p : {0.1, 0.33, 0.9})
        EXPECT_NEAR(Lin2Log(Log2Lin(p)), p, 1e-12);
}

TEST(FaderLaw, ValueFieldTexts)
{
    // Kind 2 reads 6 dB lower than kind 0, so the top shows "0.0" instead of "6.0". Position 1095
    // is about 0.025 dB under the top and rounds to "-0.0", sign kept.
    const struct {
        int position;
        short kind;
        const char* text;
    } cases[] = {
        {0, 0, "-oo"}, {0, 2, "-oo"}, {1, 0, "-71.2"}, {1, 2, "-77.2"}, {856, 1, "0.0"},
        {856, 2, "-6.0"}, {1095, 2, "-0.0"}, {1096, 0, "6.0"}, {1096, 2, "0.0"},
    };
    for (const auto& c : cases) {
        char text[kValueTextSize] = {};
        PosToLog(c.position, text, c.kind);
        EXPECT_STREQ(text, c.text) << "position " << c.position << " kind " << c.kind;
    }
}

TEST(FaderLaw, PanTexts)
{
    // The number is the share of the nearer side: pan 56 gives 1 - 56/224 = 0.75 left. Only 112
    // shows as centre; its neighbours round to 0.50 but keep their letter.
    const struct {
        int pan;
        const char* text;
    } cases[] = {
        {0, "L 1.00"}, {1, "L 1.00"}, {56, "L 0.75"}, {111, "L 0.50"},
        {112, "<C>"},  {113, "R 0.50"}, {224, "R 1.00"},
    };
    for (const auto& c : cases) {
        char text[kValueTextSize] = {};
        PanToText(c.pan, text);
        EXPECT_STREQ(text, c.text) << "pan " << c.pan;
    }
}

TEST(FaderLaw, BeginEndNamesTheRow)
{
    // The end is exclusive, and a negative strip falls into the first row.
    const struct {
        int strip, first, end;
    } cases[] = {{-3, 0, 26}, {0, 0, 26}, {25, 0, 26}, {26, 26, 52}, {51, 26, 52}, {52, 52, 80}, {79, 52, 80}};
    for (const auto& c : cases) {
        int first = -1, end = -1;
        begin_end(c.strip, first, end);
        EXPECT_EQ(first, c.first) << "strip " << c.strip;
        EXPECT_EQ(end, c.end) << "strip " << c.strip;
    }
}

TEST(FaderLaw, TruncateGoesTowardZeroAndStopsAtTheRange)
{
    // A plain C++ cast of an out-of-range or NaN double to int is undefined, so these cases need a
    // defined answer.
    EXPECT_EQ(Truncate(2.9), 2);
    EXPECT_EQ(Truncate(-2.9), -2);
    EXPECT_EQ(Truncate(1e30), INT_MAX);
    EXPECT_EQ(Truncate(-1e30), INT_MIN);
    EXPECT_EQ(Truncate(std::numeric_limits<double>::quiet_NaN()), 0);
}
