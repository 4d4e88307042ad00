// The art lines up with what the mixer draws over it: areas that stand in for
// one another look alike, texts can be read on their fields, lit parts light.
#include "CheckedInPictures.h"
#include "PanelPlaces.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// drawn and shownAt must have the same size, or the two copies could not compare equal.
struct SameArea {
    int picture;
    QRect drawn; // what the mixer copies from picture...
    int under;
    QRect shownAt; // ...over what picture under shows there
    const char* why;
};

// The comparison is exact, pixel for pixel: where one area is copied over another, even a slight
// difference would show as a patch.
TEST(PictureFit, AreasThatStandInForEachOtherMatch)
{
    const char* numberField = "the number field is cleared with the value field";
    // The two areas overlap, shifted by one pixel. They are equal only if each column matches its
    // left neighbour, so the bus field must not change from left to right between x 1 and x 35.
    const char* busField = "the bus field is cleared from one pixel to its right";
    const std::vector<SameArea> table{
        {0, {3, 3, 13, 13}, 35, {3, 3, 13, 13}, "odd strips get the unlit mute button of picture 0"},
        {0, {20, 3, 13, 13}, 35, {20, 3, 13, 13}, "odd strips get the unlit solo button of picture 0"},
        {0, {3, 207, 29, 12}, 0, {3, 36, 29, 12}, numberField},
        {35, {3, 207, 29, 12}, 35, {3, 36, 29, 12}, numberField},
        {4, {3, 175, 29, 12}, 4, {3, 4, 29, 12}, numberField},
        {36, {3, 175, 29, 12}, 36, {3, 4, 29, 12}, numberField},
        {46, {3, 175, 29, 12}, 46, {3, 4, 29, 12}, numberField},
        {47, {3, 175, 29, 12}, 47, {3, 4, 29, 12}, numberField},
        {0, {2, 239, 34, 12}, 0, {1, 239, 34, 12}, busField},
        {35, {2, 239, 34, 12}, 35, {1, 239, 34, 12}, busField},
    };
    for (const SameArea& row : table)
        EXPECT_EQ(checkedInPicture(row.picture).copy(row.drawn), checkedInPicture(row.under).copy(row.shownAt))
            << "picture " << row.picture << ": " << row.why;
}

// A text colour and the area of the picture it is written on.
struct TextOnField {
    int picture;
    QRect field;
    QColor text;
};

TEST(PictureFit, TextsDrawnOverFieldsCanBeRead)
{
    const QColor green(0x00, 0xff, 0x40), black(Qt::black), white(Qt::white), red(0xff, 0x00, 0x00);
    std::vector<TextOnField> table{
        {5, {0, 0, 29, 12}, green},  {48, {0, 0, 29, 12}, green}, {49, {0, 0, 29, 12}, black},
        {50, {0, 0, 29, 12}, black}, {28, {0, 0, 32, 12}, black}, {38, {0, 0, 32, 12}, black},
        {39, {0, 0, 32, 12}, black}, {31, {0, 0, 32, 12}, black}, {29, {0, 0, 32, 12}, green},
        {30, {0, 0, 32, 12}, green}, {37, {0, 0, 32, 12}, green}, {41, {0, 0, 32, 12}, green},
    };
    // The bus field is listed twice because its text can be white or red. Red is the stricter one:
    // its luminance is 0.2126, so the field may have at most 0.2626 / 4.5 - 0.05, about 0.008.
    for (int strip : {0, 35})
        table.insert(table.end(), {{strip, {3, 36, 29, 12}, green},
                                   {strip, {3, 207, 29, 12}, green},
                                   {strip, {2, 224, 32, 12}, black},
                                   {strip, {1, 239, 34, 12}, white},
                                   {strip, {1, 239, 34, 12}, red}});
    for (int strip : {4, 36, 46, 47})
        table.insert(table.end(), {{strip, {3, 4, 29, 12}, green},
                                   {strip, {3, 175, 29, 12}, green},
                                   {strip, {2, 192, 32, 12}, black}});
    // The bus pop-ups, buttons 25 to 28, on the lower half: 288, 413, 433 and 453 less 253.
    for (int popupTop : {35, 160, 180, 200})
        table.push_back({40, {25, popupTop, 34, 11}, white});

    for (const TextOnField& row : table) {
        // The mean colour stands for the background behind the text. 4.5 is the WCAG minimum for
        // normal text; black text needs a field luminance of at least 0.175, white text one of at
        // most about 0.183.
        const QColor field = meanColour(checkedInPicture(row.picture), row.field);
        EXPECT_GE(contrastRatio(field, row.text), 4.5)
            << "picture " << row.picture << " field at " << row.field.x() << ", " << row.field.y() << " is "
            << qPrintable(field.name()) << " under text " << qPrintable(row.text.name());
    }
}

// lit and background are picture indexes; meterTop is the row of the background at which the 139
// rows of the meter begin.
struct MeterColumn {
    int lit;
    int background;
    int meterTop;
};

TEST(PictureFit, TheLitMeterColumnLightsEveryLedOfTheUnlitOne)
{
    // Channel strips have the meter at y 59, output strips at y 27. The greyed output strips 46
    // and 47 are paired with the greyed column 44.
    const MeterColumn columns[] = {{1, 0, 59}, {1, 35, 59}, {1, 4, 27}, {1, 36, 27}, {44, 46, 27}, {44, 47, 27}};
    for (const MeterColumn& column : columns) {
        const QImage lit = checkedInPicture(column.lit);
        const QImage background = checkedInPicture(column.background);
        int brighter = 0;
        for (int row = 0; row < 139; ++row) {
            const double on = luminance(meanColour(lit, QRect(0, row, 8, 1)));
            const double off = luminance(meanColour(background, QRect(20, column.meterTop + row, 8, 1)));
            EXPECT_GE(on, off) << "row " << row << " of picture " << column.lit << " over " << column.background;
            // The gaps between the LEDs may stay dark, so a single row need not be brighter, only
            // not darker. A row counts as lit when it is more than twice as bright plus 0.02; the
            // addition keeps nearly black rows out, since an unlit 0.001 then needs more than
            // 0.022.
            brighter += on > 2 * off + 0.02;
        }
        // Integer arithmetic makes this 92 of the 139 rows, which leaves room for the gaps.
        EXPECT_GE(brighter, 139 * 2 / 3) << "picture " << column.lit << " over " << column.background;
    }
}

TEST(PictureFit, TheMeterRunsFromGreenThroughYellowToRed)
{
    const QImage meter = checkedInPicture(1);
    // Row 0 is the top of the meter, so the last two rows, 137 and 138, are its quiet end. The
    // samples run from x 1 to 6 and leave out the outermost columns.
    const QColor bottom = meanColour(meter, QRect(1, 137, 6, 2));
    const QColor middle = meanColour(meter, QRect(1, 41, 6, 1)); // a lit row, not a gap
    const QColor top = meanColour(meter, QRect(1, 0, 6, 2));
    EXPECT_GT(bottom.green(), 2 * bottom.red()) << qPrintable(bottom.name());
    EXPECT_GT(middle.red(), 180) << qPrintable(middle.name());
    EXPECT_GT(middle.green(), 140) << qPrintable(middle.name());
    EXPECT_GT(top.red(), 2 * top.green()) << qPrintable(top.name());
}

TEST(PictureFit, ThePeakMarkerOutshinesTheLitColumn)
{
    const double marker = luminance(meanColour(checkedInPicture(6), QRect(0, 0, 8, 4)));
    const QImage meter = checkedInPicture(1);
    for (int row = 0; row < 139; row += 3)
        EXPECT_GT(marker, luminance(meanColour(meter, QRect(0, row, 8, 4)))) << "row " << row;
}

// frame is an area of the pressed picture and place the equally large area of the released picture
// that it covers.
struct PressedLook {
    int pressed;
    QRect frame;
    int released;
    QRect place;
};

TEST(PictureFit, PressedButtonsStandOutFromTheirReleasedLook)
{
    // Mute and solo have two frames each, active and set but not in effect. Both must stand out
    // from the same released button on the strip.
    std::vector<PressedLook> table{
        {8, {0, 0, 13, 13}, 0, {3, 3, 13, 13}},
        {8, {0, 13, 13, 13}, 0, {3, 3, 13, 13}},
        {9, {0, 0, 13, 13}, 0, {20, 3, 13, 13}},
        {9, {0, 13, 13, 13}, 0, {20, 3, 13, 13}},
    };
    // Ends before the bus pop-ups, whose pressed picture is -1.
    for (int button = 0; button < 25; ++button) {
        const QRect place = placeOnPanel(button);
        table.push_back({kPressedPicture[button], {QPoint(0, 0), place.size()}, panelPicture(button), place});
        // The two masters have a second frame right under the first, at y 11 of pictures 10 and
        // 11.
        if (button < 2)
            table.push_back({kPressedPicture[button], {QPoint(0, place.height()), place.size()}, panelPicture(button),
                             place});
    }

    for (const PressedLook& row : table) {
        const QColor on = meanColour(checkedInPicture(row.pressed), row.frame);
        const QColor off = meanColour(checkedInPicture(row.released), row.place);
        // The scale ends at 441, black against white. A grey that shifts by 35 in each channel has
        // a distance of 60.6 and passes; a shift of 34 gives 58.9 and fails.
        EXPECT_GT(colourDistance(on, off), 60) << "picture " << row.pressed << " at " << row.frame.y()
                                               << " against picture " << row.released << " at " << row.place.x()
                                               << ", " << row.place.y();
    }
    // Both frames may differ from the released look and still resemble each other, so they are
    // also compared directly. The split at half height relies on exactly two frames of equal
    // height.
    for (int master : {8, 9, 10, 11}) {
        const QImage frames = checkedInPicture(master);
        const int h = frames.height() / 2;
        EXPECT_GT(colourDistance(meanColour(frames, QRect(0, 0, frames.width(), h)),
                                 meanColour(frames, QRect(0, h, frames.width(), h))),
                  60)
            << "the two frames of picture " << master;
    }
}

// Mean luminance of the one-pixel ring along the edge of r.
double ringLuminance(const QImage& picture, const QRect& r)
{
    // Each side is averaged on its own and weighs a quarter whatever its length, so on a 30 x 11
    // button the short sides count as much as the long ones. Corner pixels belong to two sides.
    const double sides = luminance(meanColour(picture, QRect(r.left(), r.top(), r.width(), 1))) +
                         luminance(meanColour(picture, QRect(r.left(), r.bottom(), r.width(), 1))) +
                         luminance(meanColour(picture, QRect(r.left(), r.top(), 1, r.height()))) +
                         luminance(meanColour(picture, QRect(r.right(), r.top(), 1, r.height())));
    return sides / 4;
}

TEST(PictureFit, ButtonCapsSitExactlyOnTheirPlaces)
{
    // A cap's dark edge runs along the rectangle that the pressed look replaces:
    // darker than the face inside and the plate outside.
    std::vector<std::pair<int, QRect>> places{{0, {3, 3, 13, 13}}, {0, {20, 3, 13, 13}}, {35, {3, 3, 13, 13}},
                                              {35, {20, 3, 13, 13}}};
    for (int button = 0; button < 25; ++button)
        places.push_back({panelPicture(button), placeOnPanel(button)});
    // The pressed pictures carry the cap at their origin, so only the button's size is taken from
    // the table.
    for (int button = 0; button < 25; ++button)
        places.push_back({kPressedPicture[button], {QPoint(0, 0), kPanelButtons[button].size()}});
    for (const auto& [index, place] : places) {
        const QImage picture = checkedInPicture(index);
        const double edge = ringLuminance(picture, place);
        // The ring one pixel further in: {3, 3, 13, 13} becomes {4, 4, 11, 11}.
        EXPECT_LT(edge, ringLuminance(picture, place.adjusted(1, 1, -1, -1)))
            << "picture " << index << " at " << place.x() << ", " << place.y();
        // A cap that touches the picture's edge, as in the pressed pictures, has no ring around it
        // to measure.
        if (picture.rect().contains(place.adjusted(-1, -1, 1, 1))) {
            EXPECT_LT(edge, ringLuminance(picture, place.adjusted(-1, -1, 1, 1)))
                << "picture " << index << " at " << place.x() << ", " << place.y();
        }
    }
}

// Takes each pair once, 91 pairs for the 14 pressed pictures, and goes on after a failure so that
// all equal pairs are reported.
void expectPairwiseDifferent(const std::vector<int>& pictures)
{
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            EXPECT_NE(checkedInPicture(pictures[a]), checkedInPicture(pictures[b]))
                << "pictures " << pictures[a] << " and " << pictures[b];
        }
}

TEST(PictureFit, EveryPressedButtonHasALookOfItsOwn)
{
    expectPairwiseDifferent({12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
}

TEST(PictureFit, MatrixCellKindsAreToldApartAtAGlance)
{
    expectPairwiseDifferent({27, 32, 33, 34});
    // For the gain kinds a few differing pixels are not enough: their mean colours must lie more
    // than 25 apart, and more than 12 from the empty cell, picture 27.
    const int gainKinds[] = {29, 30, 37, 41};
    const QRect cell(0, 0, 32, 12);
    for (int a : gainKinds) {
        const QColor kind = meanColour(checkedInPicture(a), cell);
        for (int b : gainKinds) {
            // Takes each pair once and keeps a kind from being compared with itself, where the
            // distance is 0.
            if (a < b) {
                EXPECT_GT(colourDistance(kind, meanColour(checkedInPicture(b), cell)), 25)
                    << "pictures " << a << " and " << b;
            }
        }
        EXPECT_GT(colourDistance(kind, meanColour(checkedInPicture(27), cell)), 12)
            << "picture " << a << " against an empty cell";
    }
    EXPECT_GT(colourDistance(meanColour(checkedInPicture(31), cell), meanColour(checkedInPicture(28), cell)), 60)
        << "a highlighted label against a plain one";
}

TEST(PictureFit, GreyedFormsLookDisabled)
{
    for (auto [greyed, original] : kGreyedForms) {
        const QImage form = checkedInPicture(greyed), source = checkedInPicture(original);
        // Needed beside the colour limit, which an unchanged copy of an already grey picture would
        // meet.
        EXPECT_NE(form, source) << "picture " << greyed;
        // At most half the original's colour. The extra 2 matters for originals that are almost
        // grey: a value of 40 allows 22, a value of 1 allows 2.5.
        EXPECT_LE(colourfulness(form), colourfulness(source) / 2 + 2) << "picture " << greyed;
    }
}

} // namespace
