/*
 * Copies rectangles between offscreen worlds and checks single pixels afterwards. The source holds
 * a pattern in which each pixel encodes its position, and the target starts white, so a pixel
 * shows both whether it was written and where it came from. The current port matters too, since
 * its clip limits copies into its own pixels.
 */
#include "PictureFixtures.h"
#include "quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

namespace {

// A graphics world whose every pixel tells where it is.
GWorldPtr patternWorld(int width, int height)
{
    GWorldPtr world = nullptr;
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    Rect bounds{0, 0, SInt16(height), SInt16(width)};
    EXPECT_EQ(NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0), kQDNoError);
    const BitMap* bits = GetPortBitMapForCopyBits(world);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] = fixturePixel(7, x, y);
    return world;
}

// Nothing is painted here: the tests rely on a new world being white.
GWorldPtr whiteWorld(int width, int height)
{
    GWorldPtr world = nullptr;
    Rect bounds{0, 0, SInt16(height), SInt16(width)};
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), kQDNoError);
    return world;
}

class CopyBitsTest : public testing::Test {
protected:
    void SetUp() override
    {
        source = patternWorld(20, 12);
        target = whiteWorld(30, 20);
    }
    void TearDown() override
    {
        // Deselects the port first, so that no disposed world stays current.
        SetPort(nullptr);
        DisposeGWorld(source);
        DisposeGWorld(target);
    }
    const BitMap* from() { return GetPortBitMapForCopyBits(source); }
    const BitMap* to() { return GetPortBitMapForCopyBits(target); }
    GWorldPtr source = nullptr;
    GWorldPtr target = nullptr;
};

} // namespace

TEST_F(CopyBitsTest, CopiesTheRectangleUnscaledPixelByPixel)
{
    Rect src{2, 3, 8, 13}; // 10 x 6 at (3, 2)
    Rect dst{5, 10, 11, 20};
    CopyBits(from(), to(), &src, &dst, srcCopy, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 10 && x < 20 && y >= 5 && y < 11;
            // Target (10, 5) takes source (3, 2), and the last pixel, (19, 10), takes (12, 7).
            QRgb expected = inside ? fixturePixel(7, x - 10 + 3, y - 5 + 2) : qRgb(255, 255, 255);
            ASSERT_EQ(pixelAt(to(), x, y), expected) << x << "," << y;
        }
}

TEST_F(CopyBitsTest, CurrentPortClipAndMaskLimitTheCopy)
{
    SetPort(target);
    Rect clip{0, 0, 20, 15};
    ClipRect(&clip);
    RgnHandle mask = NewRgn();
    // The arguments run left, top, right, bottom, unlike a Rect, so the mask starts at row 3.
    SetRectRgn(mask, 0, 3, 30, 20);
    Rect src{0, 0, 10, 10};
    Rect dst{0, 10, 10, 20};
    CopyBits(from(), to(), &src, &dst, srcCopy, mask);
    DisposeRgn(mask);
    EXPECT_EQ(pixelAt(to(), 14, 3), fixturePixel(7, 4, 3));
    EXPECT_EQ(pixelAt(to(), 15, 3), qRgb(255, 255, 255)) << "clipped by the port";
    EXPECT_EQ(pixelAt(to(), 12, 2), qRgb(255, 255, 255)) << "clipped by the mask";
    // Into a pixel map that is not the current port's, the clip does not apply.
    SetPort(source);
    CopyBits(from(), to(), &src, &dst, srcCopy, nullptr);
    // Column 19 lies beyond the clip's edge at 15 and row 0 above the mask, so this pixel can only
    // come from the second copy.
    EXPECT_EQ(pixelAt(to(), 19, 0), fixturePixel(7, 9, 0));
}

TEST_F(CopyBitsTest, OnlyWhatLiesInsideBothMapsMovesAndOtherModesDrawNothing)
{
    Rect src{8, 15, 18, 25}; // reaches past the source's 20 x 12
    Rect dst{15, 25, 25, 35}; // reaches past the target's 30 x 20
    CopyBits(from(), to(), &src, &dst, srcCopy, nullptr);
    EXPECT_EQ(pixelAt(to(), 25, 15), fixturePixel(7, 15, 8));
    // Source pixels move by (10, 7). Columns 15 to 19 and rows 8 to 11 exist in the source, so
    // this is the last pixel copied.
    EXPECT_EQ(pixelAt(to(), 29, 18), fixturePixel(7, 19, 11));
    Rect all{0, 0, 12, 20};
    CopyBits(from(), to(), &all, &all, srcOr, nullptr);
    // The source pixel here is nearly black, so white shows that nothing was drawn.
    EXPECT_EQ(pixelAt(to(), 0, 0), qRgb(255, 255, 255));
}

TEST_F(CopyBitsTest, OverlappingCopyWithinOneMapReadsTheSourceAsItWas)
{
    // The map is shifted two columns right onto itself. A plain left-to-right copy would read
    // column 2 after column 0 had overwritten it.
    Rect src{0, 0, 12, 18};
    Rect dst{0, 2, 12, 20};
    CopyBits(from(), from(), &src, &dst, srcCopy, nullptr);
    for (int x = 2; x < 20; ++x)
        ASSERT_EQ(pixelAt(from(), x, 5), fixturePixel(7, x - 2, 5)) << x;
}
