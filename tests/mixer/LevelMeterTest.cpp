// A strip's meter fed tick by tick: levels, release, peak hold, RMS, the
// number field and the over state; and one fed by the simulated card.
#include "MixerFixture.h"

#include "mixer/core/LevelMeter.h"
#include "mixer/core/MixerPictures.h"

#include <cmath>
#include <string>

using namespace mixertest;

namespace {

// The 24-bit level sits in the upper three bytes of the word; the low byte is left for the count
// of overs. The largest level, shifted, still fits a positive int.
constexpr int kFullScalePeak = 8388607 << 8;
// A little below 2^63, so a reading at full scale fits a signed 64-bit value and a few larger ones
// are possible.
constexpr double kRmsFullScale = 9.222243938193244e18;

// A peak word of a level dB below full scale, with an over count.
int peakOf(double dB, int overs = 0)
{
    // 20 dB is a tenth of the amplitude: 838861, shifted by 8. The cast and the shift come before
    // the "or", so overs must stay within the low byte.
    return static_cast<int>(std::lround(8388607.0 * std::pow(10.0, -dB / 20.0))) << 8 | overs;
}
// Divides by 10 where peakOf divides by 20, because the RMS reading is a power: 10 dB is a tenth
// of it.
long long rmsOf(double dB) { return static_cast<long long>(kRmsFullScale * std::pow(10.0, -dB / 10.0)); }

// The options word with meter bits: release, +3 dB, 40 dB range, number RMS,
// over threshold.
uint32_t meterOptions(int release, bool plus3, bool range40, bool numberRms, int threshold)
{
    // Release and threshold are numbers moved to their place in the word, the other three are
    // single bits.
    return uint32_t(release) << kPeakReleaseShift | (plus3 ? kRmsPlus3dB : 0) | (range40 ? kMeterRange40 : 0) |
           (numberRms ? kNumberShowsRms : 0) | uint32_t(threshold) << kOverThresholdShift;
}

} // namespace

TEST(PeakText, NumberFieldTexts)
{
    // Levels are dB below full scale, so the sign is added in the text. Up to 0.001 counts as full
    // scale and has no sign; from 100 on there is one decimal instead of two; past 138 the text is
    // "-oo". An over wins against every level, even no signal.
    const struct {
        double dB;
        bool over;
        const char* text;
    } cases[] = {
        {0.0, false, "0.00"},     {0.001, false, "0.00"},   {0.0011, false, "-0.00"}, {6.02, false, "-6.02"},
        {99.994, false, "-99.99"}, {100.0, false, "-100.0"}, {138.0, false, "-138.0"}, {138.01, false, "-oo"},
        {1000.0, false, "-oo"},   {1000.0, true, "Ovr"},    {0.0, true, "Ovr"},
    };
    for (const auto& c : cases) {
        char text[kPeakTextSize];
        PeakToText(c.dB, c.over, text);
        EXPECT_STREQ(text, c.text) << c.dB;
    }
}

class Meter : public MixerFixture {
protected:
    void SetUp() override { card(0); }
    void card(int type, const std::string& extra = "")
    {
        startDriver(oneCard(type, extra));
        makeWindow();
        show();
        // Set after the window is up, so that each test starts from the same word: slowest falling
        // release, no +3 dB, a range of 60 dB, the number from the peak, an over from 3.
        mixer->options = meterOptions(0, false, false, false, 3);
    }
    // Feeds the strip count ticks of the same reading.
    void feed(int n, int peak, long long rms, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            strip(n).level_meter(peak, rms);
    }
    // Feeds a reading until the number field holds it alone: a forced
    // write, then the sixteen ticks to the next one.
    void settleNumber(int n, int peak, long long rms)
    {
        strip(n).meterRedraw = 1;
        feed(n, peak, rms, 17);
    }
    // Builds the text from the two fields the strip keeps for its number, so tests need not read
    // it from pixels.
    std::string number(int n)
    {
        char text[kPeakTextSize];
        PeakToText(strip(n).shownLevel, strip(n).overShown, text);
        return text;
    }
};

TEST_F(Meter, HeightOfALevelOnTheBar)
{
    // The bar is 139 pixels high and a part of a pixel counts as a whole one: 30 of 60 dB gives
    // 69.5 and so 70, and 59.9 gives 0.23 and so 1. Levels above full scale stay at 139, those at
    // or past the range at 0.
    const struct {
        double dB;
        bool range40;
        int height;
    } cases[] = {
        {0.0, false, 139},   {-0.0005, false, 139}, {30.0, false, 70}, {59.9, false, 1}, {60.0, false, 0},
        {1000.0, false, 0},  {20.0, true, 70},   {39.99, true, 1},  {40.0, true, 0},  {0.0, true, 139},
    };
    for (const auto& c : cases) {
        mixer->options = meterOptions(0, false, c.range40, false, 3);
        EXPECT_EQ(strip(0).LogToHeight(c.dB), c.height) << c.dB << (c.range40 ? " of 40" : " of 60");
    }
}

TEST_F(Meter, SilenceFullScaleAndTheNumberField)
{
    // A reading of 0 has no logarithm; the level 1000.0 stands for no signal.
    feed(3, 0, 0);
    EXPECT_EQ(strip(3).peakLevel, 1000.0);
    EXPECT_EQ(strip(3).barHeight, 0);
    EXPECT_EQ(strip(3).peakMarkerHeight, 0);
    EXPECT_EQ(number(3), "-oo") << "the first tick after paint writes the number";

    feed(5, kFullScalePeak, rmsOf(0.0));
    EXPECT_EQ(strip(5).peakLevel, 0.0);
    EXPECT_EQ(strip(5).barHeight, 139);
    EXPECT_EQ(strip(5).peakMarkerHeight, 139);
    EXPECT_EQ(number(5), "0.00");
    // The marker covers the top 4 rows, so the lit part shows from row 4 on, 135 rows of the 139.
    EXPECT_TRUE(shows(strip(5).x + 20, strip(5).meterTop, 8, 4, kPeakMarker, 0, 0)) << "marker on top";
    EXPECT_TRUE(shows(strip(5).x + 20, strip(5).meterTop + 4, 8, 135, kLitMeter, 0, 4));
}

TEST_F(Meter, TheNumberFollowsTheLoudestLevelEverySixteenTicks)
{
    settleNumber(0, peakOf(20.0), rmsOf(20.0));
    ASSERT_NEAR(strip(0).shownLevel, 20.0, 0.01);
    // Louder for one tick, then quieter: the number waits for its 16th tick
    // and shows the loudest.
    feed(0, peakOf(10.0), rmsOf(10.0));
    // The loud tick was the first after the last write. These fourteen bring the count to 15, and
    // the number must still be the old 20 dB.
    for (int t = 2; t <= 15; ++t) {
        feed(0, peakOf(30.0), rmsOf(30.0));
        ASSERT_EQ(strip(0).meterTicks, t);
        ASSERT_NEAR(strip(0).shownLevel, 20.0, 0.01) << t;
    }
    feed(0, peakOf(30.0), rmsOf(30.0));
    EXPECT_EQ(strip(0).meterTicks, 0) << "the 16th tick writes it";
    EXPECT_NEAR(strip(0).shownLevel, 10.0, 0.01) << "the loudest of the sixteen ticks";
}

TEST_F(Meter, AnOverShowsAtOnceFromItsThreshold)
{
    mixer->options = meterOptions(0, false, false, false, 3);
    // Settling first leaves meterTicks at 0 and the number written with no over, so the next feed
    // alone has to bring the change.
    settleNumber(0, peakOf(1.0, 2), 0);
    EXPECT_EQ(strip(0).overShown, 0) << "two overs under a threshold of 3";
    feed(0, peakOf(1.0, 3), 0);
    EXPECT_EQ(strip(0).overShown, 1);
    // The over does not wait for the 16th tick; it writes the field and starts the count again.
    EXPECT_EQ(strip(0).meterTicks, 0);
    EXPECT_TRUE(shows(strip(0).x + 3, 36, 29, 1, kOverField, 0, 0)) << "the over picture under Ovr";
    feed(0, peakOf(1.0, 3), 0);
    EXPECT_EQ(strip(0).meterTicks, 0) << "written again at every over tick";
    // The over ends: the number goes back at its next update.
    feed(0, peakOf(1.0, 1), 0, 15);
    // The last over tick set the count to 0, so fifteen ticks without an over are one short of the
    // update and Ovr still stands.
    EXPECT_EQ(strip(0).overShown, 1);
    feed(0, peakOf(1.0, 1), 0);
    EXPECT_EQ(strip(0).overShown, 0);
    mixer->options = meterOptions(0, false, false, false, 15);
    feed(0, peakOf(1.0, 15), 0);
    EXPECT_EQ(strip(0).overShown, 1);
}

TEST_F(Meter, PeakReleaseEmptiesTheBarAtItsRate)
{
    // Ticks to fall through the 60 dB of the bar. Release 2 falls 0.711 dB a tick: 84 ticks reach
    // 59.7 dB, which still lights one pixel, and the 85th empties it.
    const struct {
        int release;
        int ticksToEmpty; // 0: never
    } cases[] = {{0, 241}, {1, 134}, {2, 85}, {3, 0}};
    for (const auto& c : cases) {
        mixer->options = meterOptions(c.release, false, false, false, 3);
        slider& s = strip(52 + 6); // no RMS on a Lumaport's outputs: the bar is the peak
        // Wipes the level that the case before left, which after release 3 is still full scale.
        s.peakLevel = 1000.0;
        feed(52 + 6, kFullScalePeak, 0);
        ASSERT_EQ(s.barHeight, 139);
        int ticks = 0;
        // The limit ends the loop for release 3, whose bar stays full.
        while (s.barHeight > 0 && ticks < 1000) {
            feed(52 + 6, 0, 0);
            ++ticks;
        }
        if (c.ticksToEmpty)
            EXPECT_EQ(ticks, c.ticksToEmpty) << "release " << c.release;
        else
            EXPECT_EQ(s.barHeight, 139) << "release 3 never falls";
        EXPECT_EQ(s.peakMarkerHeight, 0) << "no marker without an RMS reading";
    }
}

TEST_F(Meter, AFallingPeakDropsToNoSignalPast138Point47)
{
    mixer->options = meterOptions(2, false, false, false, 3);
    // One step of 0.711 gives 138.411, still a level. The next would give 139.122, past the limit,
    // and so becomes 1000.0.
    strip(0).peakLevel = 137.7;
    feed(0, 0, 0);
    EXPECT_NEAR(strip(0).peakLevel, 138.411, 1e-9);
    feed(0, 0, 0);
    EXPECT_EQ(strip(0).peakLevel, 1000.0) << "past 138.47";
}

TEST_F(Meter, RmsFollowsAtSingleSpeedAndFallsAtDoubleSpeed)
{
    feed(1, peakOf(3.0), rmsOf(6.0));
    EXPECT_EQ(strip(1).barHeight, strip(1).LogToHeight(6.0));
    feed(1, peakOf(3.0), rmsOf(40.0));
    EXPECT_EQ(strip(1).barHeight, strip(1).LogToHeight(40.0)) << "single speed: each reading as it comes";
    // At single speed the bar takes the reading directly and the falling level is not used, so it
    // still says no signal.
    EXPECT_EQ(strip(1).rmsLevel, 1000.0);

    // Set by hand, without a new layout; the meter looks only at the mode.
    mixer->hardware.speedMode = 1;
    feed(1, peakOf(3.0), rmsOf(6.0));
    // A louder reading is taken at once, a quieter one is approached by 0.711 dB a tick. After ten
    // ticks the level is 13.11 dB, still far from the 40 dB being fed.
    for (int t = 1; t <= 10; ++t) {
        feed(1, peakOf(3.0), rmsOf(40.0));
        EXPECT_NEAR(strip(1).rmsLevel, 6.0 + t * 0.711, 1e-6) << t;
    }
    EXPECT_EQ(strip(1).barHeight, strip(1).LogToHeight(6.0 + 10 * 0.711));
}

TEST_F(Meter, RmsPlus3dBStopsAtFullScale)
{
    mixer->options = meterOptions(0, true, false, true, 3);
    // 2.5 dB less 3.01 would lie 0.51 dB above full scale, so it is held at 0: a full bar and
    // "0.00".
    settleNumber(2, peakOf(1.0), rmsOf(2.5));
    EXPECT_EQ(strip(2).barHeight, 139);
    EXPECT_EQ(number(2), "0.00");
    // Peak and RMS lie far apart here, so 5.99 can only come from the RMS.
    settleNumber(2, peakOf(1.0), rmsOf(9.0));
    EXPECT_NEAR(strip(2).shownLevel, 9.0 - 3.010299957, 1e-3) << "the number shows the RMS";
    // A reading above the card's full scale counts as 0 dB.
    settleNumber(2, peakOf(0.0), 0x7FFFFFFFFFFFFFFFLL);
    EXPECT_EQ(number(2), "0.00");
    // A negative value counts as none.
    settleNumber(2, 0, -5);
    EXPECT_EQ(strip(2).barHeight, 0);
}

TEST_F(Meter, OutputsWithoutRmsShowThePeakWhateverTheNumberBit)
{
    for (int type : {0, 1, 4}) {
        // SetUp has already started a card, and each turn leaves one; it has to go before card()
        // starts the next.
        TearDown();
        card(type);
        mixer->options = meterOptions(0, true, false, true, 3);
        settleNumber(52, peakOf(12.0), rmsOf(30.0));
        // The RMS reading of 30 dB is ignored although the options ask for it: bar and number take
        // the peak of 12 dB, and no marker is drawn.
        EXPECT_EQ(strip(52).barHeight, strip(52).LogToHeight(12.0)) << type;
        EXPECT_EQ(strip(52).peakMarkerHeight, 0);
        EXPECT_NEAR(strip(52).shownLevel, 12.0, 0.01);
    }
    for (int type : {2, 3}) {
        TearDown();
        card(type);
        mixer->options = meterOptions(0, true, false, true, 3);
        settleNumber(52, peakOf(12.0), rmsOf(30.0));
        // Types 2 and 3 have RMS on their outputs: the bar stands at 26.99 dB, 77 pixels, and the
        // peak becomes the marker at 12 dB, 112 pixels.
        EXPECT_EQ(strip(52).barHeight, strip(52).LogToHeight(30.0 - 3.010299957)) << type;
        EXPECT_EQ(strip(52).peakMarkerHeight, strip(52).LogToHeight(12.0));
        EXPECT_NEAR(strip(52).shownLevel, 30.0 - 3.010299957, 0.01);
    }
}

TEST_F(Meter, OnlyTheRowsThatChangedAreRedrawn)
{
    feed(0, peakOf(10.0), rmsOf(10.0));
    const int h = strip(0).barHeight;
    // Paint over the column; a tick with the same reading leaves it alone,
    // a repaint of the strip redraws it whole.
    mixer->CopyBitMap(strip(0).x + 20, strip(0).meterTop, 8, 139, 0, 0, kChannelEven);
    feed(0, peakOf(10.0), rmsOf(10.0));
    // Peak and RMS are equal, so the marker takes the top 4 rows of the bar and the check starts
    // below it. At 10 dB h is 116, and the lit picture is compared from its row 139 - 116 + 4 =
    // 27, the same row as on the column.
    EXPECT_FALSE(shows(strip(0).x + 20, strip(0).meterTop + 139 - h + 4, 8, h - 4, kLitMeter, 0, 139 - h + 4));
    strip(0).paint();
    feed(0, peakOf(10.0), rmsOf(10.0));
    EXPECT_TRUE(shows(strip(0).x + 20, strip(0).meterTop + 139 - h + 4, 8, h - 4, kLitMeter, 0, 139 - h + 4));
    // Above the bar the strip's own background must be back, taken from the same position within
    // the strip.
    EXPECT_TRUE(shows(strip(0).x + 20, strip(0).meterTop, 8, 139 - h, strip(0).background, 20, strip(0).meterTop));
}

TEST_F(Meter, HiddenStripsTakeNoReading)
{
    // The strip gives up before counting the tick, so even a full-scale reading leaves the level
    // at no signal.
    strip(0).shown = 0;
    feed(0, kFullScalePeak, rmsOf(0.0));
    EXPECT_EQ(strip(0).meterTicks, 0);
    EXPECT_EQ(strip(0).peakLevel, 1000.0);
}

TEST_F(Meter, TheSimulatedCardsSineShowsItsLevel)
{
    // The card from SetUp plays no signals, so it is replaced by one with two sines.
    TearDown();
    card(0, R"(,"signals":{"in6":"sine:-6","play2":"sine:-18"})");
    mixer->options = kDefaultOptions;
    // The first tick after painting writes the number, the sixteen after it fill one whole period
    // up to the next write.
    firstTick();
    tick(16);
    // A sine's RMS is 3 dB under its peak, which RMS +3 dB makes up.
    EXPECT_NEAR(strip(6).shownLevel, 6.0, 0.1);
    EXPECT_NEAR(strip(6).peakLevel, 6.0, 0.1);
    EXPECT_NEAR(strip(26 + 2).shownLevel, 18.0, 0.1);
    EXPECT_EQ(strip(7).shownLevel, 1000.0);
    // With the default options the bar and the number show the same level.
    EXPECT_EQ(strip(6).barHeight, strip(6).LogToHeight(strip(6).shownLevel));
}
