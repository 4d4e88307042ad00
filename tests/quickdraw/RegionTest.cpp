/*
 * Checks that a region returns the rectangle it was given and that one without width counts as
 * empty. The same regions then carry the clip of an offscreen world: it is saved, narrowed and put
 * back. SetPort has to come first, since the clip calls name no port and work on the current one.
 */
#include "quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

TEST(Regions, RectangleRegionsAndTheClipOfThePort)
{
    RgnHandle region = NewRgn();
    EXPECT_TRUE(EmptyRgn(region));
    SetRectRgn(region, 10, 20, 30, 40);
    Rect bounds{};
    GetRegionBounds(region, &bounds);
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    EXPECT_EQ(bounds.right, 30);
    EXPECT_EQ(bounds.bottom, 40);
    SetRectRgn(region, 10, 20, 10, 40);
    EXPECT_TRUE(EmptyRgn(region));

    GWorldPtr world = nullptr;
    Rect frame{0, 0, 50, 50};
    ASSERT_EQ(NewGWorld(&world, 0, &frame, nullptr, nullptr, 0), kQDNoError);
    SetPort(world);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    EXPECT_FALSE(EmptyRgn(saved));
    // Rect lists top, left, bottom, right, while SetRectRgn takes left first: this one is 20 wide
    // and 10 high.
    Rect small{5, 5, 15, 25};
    ClipRect(&small);
    GetClip(region);
    GetRegionBounds(region, &bounds);
    EXPECT_EQ(bounds.right, 25);
    EXPECT_EQ(bounds.bottom, 15);
    SetClip(saved);
    GetClip(region);
    GetRegionBounds(region, &bounds);
    EXPECT_LT(bounds.left, 0) << "wide open again";
    DisposeRgn(saved);
    DisposeRgn(region);
    DisposeGWorld(world);
    // Starts as a non-null value, so the null below must have been written by GetPort.
    GrafPtr port = reinterpret_cast<GrafPtr>(1);
    GetPort(&port);
    EXPECT_EQ(port, nullptr) << "disposing of the current port leaves none";
}
