/*
 * Loads pictures by number, draws one through a graphics world into a screen buffer, and checks
 * which requests are refused. The main bundle must already point at a resources folder like that
 * of PictureFolder, with a 20 x 12 picture 101 and an unreadable 103.
 */
#include "PictureFixtures.h"
#include "quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

// The way the mixer loads its pictures at start-up: the picture drawn into a
// graphics world, copied into a screen buffer.
TEST(Pictures, LoadIntoAScreenBufferThroughAGraphicsWorld)
{
    PicHandle picture = GetPicture(101);
    ASSERT_NE(picture, nullptr);
    // A second request returns the same handle, so callers share one picture.
    EXPECT_EQ(GetPicture(101), picture);
    Rect frame = (**picture).picFrame;
    EXPECT_EQ(frame.right - frame.left, 20);
    EXPECT_EQ(frame.bottom - frame.top, 12);

    PixMapHandle buffer = nullptr;
    ASSERT_EQ(NewScreenBuffer(&frame, false, nullptr, &buffer), kQDNoError);
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 0, &frame, nullptr, nullptr, 0), kQDNoError);
    CGrafPtr oldPort = nullptr;
    GDHandle oldDevice = nullptr;
    GetGWorld(&oldPort, &oldDevice);
    SetGWorld(world, nullptr);
    EXPECT_TRUE(LockPixels(GetGWorldPixMap(world)));
    EXPECT_TRUE(LockPixels(buffer));
    // Drawing goes to the current port, hence the SetGWorld before it.
    DrawPicture(picture, &frame);
    // QuickDraw's CopyBits tints with the port's colours, and black on white leaves pixels
    // unchanged.
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(*GetGWorldPixMap(world), *buffer, &frame, &frame, srcCopy, nullptr);
    UnlockPixels(GetGWorldPixMap(world));
    UnlockPixels(buffer);
    // The old port returns before the world is disposed.
    SetGWorld(oldPort, oldDevice);
    DisposeGWorld(world);

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixelAt(*buffer, x, y), fixturePixel(101, x, y)) << x << "," << y;
    DisposeScreenBuffer(buffer);
}

TEST(Pictures, MissingOrUnreadablePicturesAreNull)
{
    // No file exists for 150, while 103 exists but is no PNG.
    EXPECT_EQ(GetPicture(150), nullptr);
    EXPECT_EQ(GetPicture(103), nullptr);
}

TEST(Pictures, EmptyRectanglesMakeNoOffscreenPixels)
{
    // Ten wide but zero high: one empty side is enough.
    Rect empty{0, 0, 0, 10};
    GWorldPtr world = nullptr;
    PixMapHandle buffer = nullptr;
    EXPECT_EQ(NewGWorld(&world, 0, &empty, nullptr, nullptr, 0), kQDParamErr);
    EXPECT_EQ(NewScreenBuffer(&empty, false, nullptr, &buffer), kQDParamErr);
}
