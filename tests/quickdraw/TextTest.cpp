/*
 * Draws short texts into an offscreen world of 80 by 20 pixels and judges them by the pixels left
 * there and by the widths StringWidth reports. The fixture makes the world current before it sets
 * font and size, because the text calls act on the current port. Each test gets a new world, so
 * colours, modes and pen positions do not carry over. Strings pass through a small wrapper that
 * turns C text into the length-prefixed form these calls take.
 */
#include "PictureFixtures.h"
#include "quickdraw/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Pascal {
    explicit Pascal(const char* text) { CopyCStringToPascal(text, bytes); }
    Str255 bytes;
};

class TextTest : public testing::Test {
protected:
    void SetUp() override
    {
        Rect bounds{0, 0, 20, 80};
        ASSERT_EQ(NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0), kQDNoError);
        SetPort(world);
        SInt16 geneva = 0;
        // The temporary lives until the end of the full expression, so its bytes stay valid
        // throughout the call.
        GetFNum(Pascal("Geneva").bytes, &geneva);
        TextFont(geneva);
        TextSize(9);
    }
    void TearDown() override { DisposeGWorld(world); }
    const BitMap* bits() { return GetPortBitMapForCopyBits(world); }
    // Columns holding a pixel other than the background.
    std::pair<int, int> inkedColumns(QRgb background)
    {
        // Both stay -1 when nothing was drawn. Columns are scanned from left to right, so the
        // first hit fixes the start and the latest hit is the end.
        int first = -1, last = -1;
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 20; ++y)
                if (pixelAt(bits(), x, y) != background) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return {first, last};
    }
    GWorldPtr world = nullptr;
};

} // namespace

TEST_F(TextTest, FontNumbersAreStablePerName)
{
    SInt16 a = 0, b = 0, c = 0;
    GetFNum(Pascal("Geneva").bytes, &a);
    GetFNum(Pascal("Monaco").bytes, &b);
    GetFNum(Pascal("Geneva").bytes, &c);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(TextTest, DrawsInTheForegroundColourOnTheBaselineAndMovesThePen)
{
    RGBColor red{0xFF00, 0, 0};
    RGBForeColor(&red);
    TextMode(srcOr);
    Pascal text("-6.0");
    SInt16 width = StringWidth(text.bytes);
    EXPECT_GT(width, 8);
    EXPECT_LT(width, 30);
    MoveTo(10, 12);
    DrawString(text.bytes);
    auto [first, last] = inkedColumns(qRgb(255, 255, 255));
    EXPECT_GE(first, 10);
    EXPECT_LE(last, 10 + width);
    bool red_seen = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            QRgb p = pixelAt(bits(), x, y);
            if (p == qRgb(255, 0, 0))
                red_seen = true;
            if (p != qRgb(255, 255, 255)) {
                ASSERT_LE(y, 12 + 2) << "below the baseline";
            }
        }
    EXPECT_TRUE(red_seen);
    // The pen went on past the text: a second string starts where it ended.
    DrawString(text.bytes);
    EXPECT_GT(inkedColumns(qRgb(255, 255, 255)).second, 10 + width);
}

TEST_F(TextTest, NegativeExtrasNarrowTheText)
{
    Pascal text("Out 12 A1 1+2");
    SInt16 plain = StringWidth(text.bytes);
    // Both extras are 16.16 fixed point: -20480 / 65536 is -0.3125 and -32768 / 65536 is -0.5. The
    // expected difference is 4.0625 + 1.5 = 5.5625 pixels; the tolerance leaves room for widths in
    // whole pixels.
    CharExtra(-20480);
    SpaceExtra(-32768);
    SInt16 narrow = StringWidth(text.bytes);
    // 13 characters at -0.3125 and 3 blanks at -0.5.
    EXPECT_NEAR(plain - narrow, 13 * 0.3125 + 3 * 0.5, 1.5);
}

TEST_F(TextTest, SrcOrKeepsTheBackgroundAndOtherModesPaintIt)
{
    RGBColor blue{0, 0, 0xFF00};
    RGBBackColor(&blue);
    TextMode(srcOr);
    MoveTo(2, 12);
    DrawString(Pascal("M").bytes);
    EXPECT_EQ(pixelAt(bits(), 1, 5), qRgb(255, 255, 255));
    TextMode(srcCopy);
    MoveTo(40, 12);
    DrawString(Pascal("M").bytes);
    // Two columns right of the pen's start and one row under baseline 12, the M has no ink, so
    // blue here comes from the painted box.
    EXPECT_EQ(pixelAt(bits(), 42, 13), qRgb(0, 0, 255)) << "below the baseline, inside the box";
}

TEST(TextUtils, CStringsBecomeLengthPrefixedAndBack)
{
    Str255 pascal;
    CopyCStringToPascal("Preset 1", pascal);
    EXPECT_EQ(pascal[0], 8);
    char back[256];
    CopyPascalStringToC(pascal, back);
    EXPECT_STREQ(back, "Preset 1");
    // One length byte counts to 255 at most, so 45 of these 300 characters are dropped.
    std::string longer(300, 'x');
    CopyCStringToPascal(longer.c_str(), pascal);
    EXPECT_EQ(pascal[0], 255) << "cut to what fits";
}
