// Whole windows drawn offscreen: a 4810, a Lumaport and a Zef, saved as PNG
// beside the test program and checked where it matters.
#include "MixerFixture.h"

#include "mixer/core/MixerPictures.h"

#include <string>

using namespace mixertest;

class Screenshot : public MixerFixture {
protected:
    void save(const char* name) { EXPECT_TRUE(portImage().save(QString(TW_TEST_OUTPUT "/") + name)); }
    // The strip's meter column shows its lit bar, and no light above its
    // peak marker.
    bool meterShows(int n)
    {
        slider& s = strip(n);
        const int h = s.barHeight, m = s.peakMarkerHeight;
        const int covered = m > 0 ? (m < 4 ? m : 4) : 0; // the marker's rows
        const int litRows = h - (m - covered < h ? h - (m - covered) : 0);
        const int top = s.y + s.meterTop;
        return shows(s.x + 20, top + 139 - litRows, 8, litRows, kLitMeter, 0, 139 - litRows) &&
               shows(s.x + 20, top, 8, 139 - m, s.background, 20, s.meterTop);
    }
    // The panel half's picture everywhere its buttons leave free.
    bool panelShows(bool upper)
    {
        const int left = mixer->docWidth - kPanelWidth;
        const int top = upper ? 0 : kLowerPanelTop;
        for (int y = 0; y < kLowerPanelTop; ++y)
            for (int x = 0; x < kPanelWidth; ++x) {
                bool onButton = false;
                for (int n = upper ? 0 : kFirstLowerButton; n < (upper ? kFirstLowerButton : kButtons); ++n)
                    onButton = onButton || (x >= bxy[n][0] && x < bxy[n][0] + bxy[n][2] && top + y >= bxy[n][1] &&
                                            top + y < bxy[n][1] + bxy[n][3]);
                if (!onButton && pixel(left + x, top + y) != picturePixel(upper ? kUpperPanel : kLowerPanel, x, y))
                    return false;
            }
        return true;
    }
    // A panel button drawn in its state 1 (pressed) or 0.
    bool buttonShows(int n, bool pressed)
    {
        const int x = mixer->docWidth - kPanelWidth + bxy[n][0];
        const int y = bxy[n][1];
        if (pressed)
            return shows(x, y, bxy[n][2], bxy[n][3], b_bmp[n], 0, 0);
        return n < kFirstLowerButton ? shows(x, y, bxy[n][2], bxy[n][3], kUpperPanel, bxy[n][0], y)
                                     : shows(x, y, bxy[n][2], bxy[n][3], kLowerPanel, bxy[n][0], y - kLowerPanelTop);
    }
    bool knobAt(int n, int position)
    {
        slider& s = strip(n);
        return shows(s.x + 4, s.y + s.trackY + 137 - position / 8, 13, 12, kFaderKnob, 0, 0);
    }
};

TEST_F(Screenshot, Card4810)
{
    startDriver(oneCard(2, R"(,"signals":{"in0":"sine:-6","play3":"sine:-20"})"));
    makeWindow();
    show();
    strip(2).move_slider1(856, true);
    strip(52).move_slider1(1096, true);
    firstTick();
    tick(20);
    save("window-4810.png");

    const int W = mixer->docWidth;
    ASSERT_EQ(W, 1008);
    EXPECT_TRUE(knobAt(2, 856));
    EXPECT_TRUE(knobAt(1, 0));
    EXPECT_TRUE(knobAt(52, 1096));
    EXPECT_TRUE(panelShows(true));
    EXPECT_TRUE(panelShows(false));
    for (int n : {2, 3, 4, 15, 18})
        EXPECT_TRUE(buttonShows(n, true)) << "rows shown, own card, main mix: button " << n;
    for (int n : {5, 6, 14, 16, 19, 22, 23, 24})
        EXPECT_TRUE(buttonShows(n, false)) << n;
    EXPECT_TRUE(shows(W - 72, 506, 72, 208, kDisabledCover, 0, 0)) << "the filler beside the outputs row";
    // A -6 dBFS sine: the RMS bar at about -6 dB of the 60 dB range.
    EXPECT_NEAR(strip(0).barHeight, 125, 1);
    EXPECT_TRUE(meterShows(0));
    EXPECT_NEAR(strip(29).barHeight, 139 - 20 * 139 / 60, 1);
    EXPECT_TRUE(meterShows(29));
    EXPECT_EQ(strip(1).barHeight, 0);
    EXPECT_TRUE(meterShows(1));
}

TEST_F(Screenshot, Lumaport)
{
    startDriver(oneCard(0, R"(,"signals":{"in4":"sine:0"})"));
    makeWindow();
    show();
    firstTick();
    tick(3);
    save("window-lumaport.png");

    const int W = mixer->docWidth;
    ASSERT_EQ(W, 1008);
    ASSERT_EQ(mixer->docHeight, 714);
    // The outputs span the whole width, under the panel column: no filler.
    EXPECT_EQ(strip(79).x, 972);
    EXPECT_TRUE(shows(972 + 33, 506, 3, 208, kOutputOdd, 33, 0));
    EXPECT_TRUE(panelShows(true));
    EXPECT_TRUE(panelShows(false));
    EXPECT_TRUE(knobAt(4, 0));
    EXPECT_TRUE(knobAt(60, 0));
    // A full-scale sine: the peak hold marker on top of a full bar.
    EXPECT_EQ(strip(4).peakMarkerHeight, 139);
    EXPECT_TRUE(shows(strip(4).x + 20, strip(4).meterTop, 8, 4, kPeakMarker, 0, 0));
}

TEST_F(Screenshot, Zef)
{
    startDriver(oneCard(4));
    makeWindow();
    show();
    firstTick();
    save("window-zef.png");

    const int W = mixer->docWidth;
    ASSERT_EQ(W, 504);
    // The five inputs end at x 180; the cover fills the row up to the panel.
    EXPECT_EQ(strip(4).x, 144);
    EXPECT_TRUE(shows(180, 0, 36, 253, kDisabledCover, 36, 0));
    for (int x : {216, 288, 360})
        EXPECT_TRUE(shows(x, 0, 72, 253, kDisabledCover, 0, 0)) << x;
    // Six outputs end at 216.
    for (int x : {216, 288, 360})
        EXPECT_TRUE(shows(x, 506, 72, 208, kDisabledCover, 0, 45)) << x;
    EXPECT_TRUE(shows(W - 72, 506, 72, 208, kDisabledCover, 0, 0));
    EXPECT_TRUE(panelShows(true));
}
