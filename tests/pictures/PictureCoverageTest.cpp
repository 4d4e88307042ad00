// Every picture covers every rectangle that the mixer copies out of it.
#include "CheckedInPictures.h"
#include "PanelPlaces.h"

#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A group of pictures with the same use: each rectangle has to fit into each of the pictures, and
// use names the group in a failure message.
struct Copied {
    std::vector<int> pictures;
    std::vector<QRect> rects; // x, y, w, h
    const char* use;
};

// A panel half, and its buttons' places on it.
std::vector<QRect> panelHalf(bool upper)
{
    // The whole half comes first, then its buttons. placeOnPanel takes 253 off for the lower half,
    // so button 18 at y 287 lands at 34.
    std::vector<QRect> rects{{0, 0, 72, 253}};
    for (int button = upper ? 0 : 18; button < (upper ? 18 : 29); ++button)
        rects.push_back(placeOnPanel(button));
    return rects;
}

// Strip backgrounds: the whole strip, its buttons, pan and bus fields, knob
// erasures down the fader track, the meter column and the text fields.
std::vector<QRect> channelStripParts()
{
    // The bus field starts at x 2 and is 34 wide, which reaches exactly to the strip's right edge
    // at 36; a picture one pixel narrower fails.
    return {{0, 0, 36, 253}, {3, 3, 13, 13}, {20, 3, 13, 13}, {3, 19, 2, 13},  {31, 19, 2, 13},
            {2, 239, 34, 12}, {4, 53, 13, 12}, {4, 190, 13, 12}, {20, 59, 8, 139}, {3, 36, 29, 12},
            {3, 207, 29, 12}, {2, 224, 32, 12}};
}

// The shared parts lie 32 pixels higher than in channelStripParts: the meter column starts at y 27
// instead of 59, the text field at 192 instead of 224.
std::vector<QRect> outputStripParts()
{
    return {{0, 0, 36, 208},  {4, 21, 13, 12},  {4, 158, 13, 12}, {20, 27, 8, 139},
            {3, 4, 29, 12},   {3, 175, 29, 12}, {2, 192, 32, 12}};
}

const std::vector<Copied>& copiedRects()
{
    // Each index from 0 to 50 needs a place in some row, or the last loop of the test below fails.
    // Pictures with two looks list two frames, one under the other: the mute picture's second
    // starts at y 13, the masters' at y 11.
    static const std::vector<Copied> table{
        {{0, 35}, channelStripParts(), "channel strip backgrounds"},
        {{4, 36, 46, 47}, outputStripParts(), "output strip backgrounds and their greyed forms"},
        {{1, 44}, {{0, 0, 8, 139}}, "lit meter column"},
        {{2, 42}, {{0, 0, 13, 12}}, "fader knob"},
        {{3, 43}, {{0, 0, 2, 13}}, "pan marker"},
        {{5, 48}, {{0, 0, 29, 12}}, "number field during an over"},
        {{6, 45}, {{0, 0, 8, 4}}, "peak-hold marker"},
        {{7}, panelHalf(true), "upper panel half with its released buttons"},
        {{40}, panelHalf(false), "lower panel half with its released buttons"},
        {{8, 9}, {{0, 0, 13, 13}, {0, 13, 13, 13}}, "mute and solo: active, set but not in effect"},
        {{10, 11}, {{0, 0, 30, 11}, {0, 11, 30, 11}}, "masters: on, on with nothing muted or soloed"},
        {{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, {{0, 0, 13, 13}}, "pressed buttons"},
        {{26}, {{0, 0, 72, 253}, {36, 0, 36, 253}, {0, 45, 72, 208}}, "cover and fillers"},
        {{28, 38, 39}, {{0, 0, 32, 12}}, "name fields and highlighted label"},
        {{49, 50}, {{0, 0, 29, 12}}, "value field in the surface's bank"},
        {{27, 32, 33, 34, 29, 30, 37, 41, 31}, {{0, 0, 32, 12}}, "matrix cells and labels"},
    };
    return table;
}

TEST(PictureCoverage, EveryPictureCoversWhatTheMixerCopiesFromIt)
{
    // Notes which pictures the table reached, so that a picture added without a row is reported.
    std::vector<bool> checked(kPictureCount, false);
    for (const Copied& copied : copiedRects())
        for (int index : copied.pictures) {
            const QImage picture = checkedInPicture(index);
            // Stops at a missing picture, because a null image would go on to fail for each
            // rectangle with a misleading size of 0 x 0.
            ASSERT_FALSE(picture.isNull()) << "picture " << index << " is missing";
            for (const QRect& r : copied.rects)
                EXPECT_TRUE(picture.rect().contains(r))
                    << copied.use << ": picture " << index << " is " << picture.width() << " x "
                    << picture.height() << ", short of " << r.width() << " x " << r.height() << " at "
                    << r.x() << ", " << r.y();
            checked[index] = true;
        }
    for (int index = 0; index < kPictureCount; ++index)
        EXPECT_TRUE(checked[index]) << "picture " << index << " has no row in the table";
}

// A greyed form takes the place of its original, as 42 does for 2, so the same rectangles are
// copied from both.
TEST(PictureCoverage, GreyedFormsHaveTheSizeOfTheirOriginals)
{
    for (auto [greyed, original] : kGreyedForms)
        EXPECT_EQ(checkedInPicture(greyed).size(), checkedInPicture(original).size())
            << "picture " << greyed << " greys picture " << original;
}

TEST(PictureCoverage, TheFolderHoldsTheFiftyOnePicturesAndNothingElse)
{
    QStringList expected;
    for (int index = 0; index < kPictureCount; ++index)
        expected << QString("%1.png").arg(101 + index);
    // Hidden files are asked for too, so that a stray dot file in the folder also fails the test.
    QStringList found = QDir(TW_PICTURES_FOLDER).entryList(QDir::Files | QDir::Hidden);
    // Both lists go through the same sort, so the order in which the folder is read does not
    // matter.
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected);
}

} // namespace
