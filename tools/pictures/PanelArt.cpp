/*
 * Draws the button panel as two images of equal size and, separately, the pressed faces that go
 * over them. The button places are shared tables in document coordinates; the upper half uses them
 * as they stand, the lower half passes them through lowerHalf first. Released and pressed faces
 * come from the same button painters, so a change to a painter reaches both. Each half starts with
 * its plate, which covers the whole image, and must therefore be drawn before anything else.
 */
#include "PanelArt.h"

#include "ArtKit.h"
#include "Palette.h"

namespace pictures {
namespace {

constexpr int kLowerTop = kPanelHalfHeight; // document y of the lower half

// Button places on the panel, x from its left edge, y in the document.
const QRect kMuteMaster{6, 19, 30, 11};
const QRect kSoloMaster{38, 19, 30, 11};
const QRect kViewButtons[] = {{6, 53, 13, 13}, {6, 73, 13, 13}, {6, 93, 13, 13}, {6, 116, 13, 13}};
const char* const kViewLegends[] = {"Inputs", "Playbacks", "Outputs", "Submix"};
// Row by row, so that index + 1 is the number on the button: presets 1 to 4 above, 5 to 8 below.
const QRect kPresetButtons[] = {{6, 153, 13, 13},  {22, 153, 13, 13}, {38, 153, 13, 13}, {53, 153, 13, 13},
                                {6, 173, 13, 13},  {22, 173, 13, 13}, {38, 173, 13, 13}, {53, 173, 13, 13}};
const QRect kStoreButton{6, 192, 13, 13};
const QRect kCardButtons[] = {{6, 227, 13, 13}, {29, 227, 13, 13}, {53, 227, 13, 13}};
const QRect kMainSlot{6, 287, 13, 13};
const QRect kCueSlots[] = {{6, 412, 13, 13}, {6, 432, 13, 13}, {6, 452, 13, 13}};
const QRect kTalkback{6, 356, 13, 13};
const QRect kDim{6, 307, 13, 13};
const QRect kMono{6, 327, 13, 13};
// Entry 0 belongs to the main slot and entries 1 to 3 to the cue slots, which is why the cue loop
// reads i + 1.
const QRect kBusPopups[] = {{25, 288, 34, 11}, {25, 413, 34, 11}, {25, 433, 34, 11}, {25, 453, 34, 11}};

const QColor kHeading{0x80, 0x88, 0x93};
const QColor kLegend{0xc6, 0xcb, 0xd3};

// Turns document coordinates into those of the lower image: kDim at y = 307 lands on row 307 - 253
// = 54.
QRect lowerHalf(const QRect& r) { return r.translated(0, -kLowerTop); }

void drawPlate(QPainter& p, QColor top, QColor bottom)
{
    verticalGradient(p, QRect(0, 0, kPanelWidth, kPanelHalfHeight), top, bottom);
    vline(p, 0, 0, kPanelHalfHeight - 1, QColor(0x0b, 0x0c, 0x0e));
    vline(p, 1, 0, kPanelHalfHeight - 1, QColor(0x36, 0x3a, 0x41));
    vline(p, kPanelWidth - 1, 0, kPanelHalfHeight - 1, QColor(0x12, 0x13, 0x15));
}

void groove(QPainter& p, int y)
{
    hline(p, 5, kPanelWidth - 6, y, QColor(0x10, 0x12, 0x14));
    hline(p, 5, kPanelWidth - 6, y + 1, QColor(0x36, 0x3a, 0x41));
}

void heading(QPainter& p, int baseline, const QString& text)
{
    // The box covers rows baseline - 8 to baseline + 1 and aligns the text to its bottom, so the
    // argument sets the position only roughly, depending on the font's descent.
    legend(p, QRect(2, baseline - 8, kPanelWidth - 4, 10), text, pixelFont(7, true, 0.8), kHeading,
           Qt::AlignHCenter | Qt::AlignBottom);
}

// A legend right of a 13-pixel button, on the button's middle.
void buttonLegend(QPainter& p, const QRect& button, const QString& text)
{
    // For a button at x = 6, right() is 18, so the text box runs from 23 to 69 and leaves two
    // columns free at the panel's edge.
    legend(p, QRect(button.right() + 5, button.top(), kPanelWidth - button.right() - 7, button.height()), text,
           pixelFont(9), kLegend, Qt::AlignLeft | Qt::AlignVCenter);
}

void ledButton(QPainter& p, const QRect& r, const ButtonLook& lit, bool pressed)
{
    buttonCap(p, r, pressed ? lit : palette::kUnlit);
    // A 5 x 3 light centred in a 13-pixel cap: 4 + 5 + 4 across and 5 + 3 + 5 down. Another button
    // size would need new offsets.
    const QRect led(r.left() + 4, r.top() + 5, 5, 3);
    p.fillRect(led, pressed ? QColor(0xff, 0xff, 0xff) : QColor(0x1c, 0x1f, 0x23));
    if (!pressed)
        hline(p, led.left(), led.right(), led.top(), QColor(0x0c, 0x0d, 0x0f));
}

// Fixes the lit colour so that the signature fits the function pointer pressedButton takes;
// monitorButton does the same.
void viewButton(QPainter& p, const QRect& r, bool pressed) { ledButton(p, r, palette::kLitCyan, pressed); }

void monitorButton(QPainter& p, const QRect& r, bool pressed) { ledButton(p, r, palette::kLitGreen, pressed); }

void numberButton(QPainter& p, const QRect& r, const ButtonLook& lit, int number, bool pressed)
{
    letterButton(p, r, pressed ? lit : palette::kUnlit, QString::number(number));
}

void storeButton(QPainter& p, const QRect& r, bool pressed)
{
    buttonCap(p, r, pressed ? palette::kLitRed : palette::kUnlit);
    // Antialiasing is needed for the round dot alone; restoring the painter keeps it away from the
    // pixel-exact drawing that follows.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? QColor(0xff, 0xff, 0xff) : QColor(0xa0, 0x2a, 0x26));
    // 3.5 + 6 + 3.5 makes 13, which centres the dot in the cap.
    p.drawEllipse(QRectF(r.left() + 3.5, r.top() + 3.5, 6, 6));
    p.restore();
}

// The parameters must match ButtonPainter, since twoFrames calls this through that pointer for the
// master frames.
void masterButton(QPainter& p, const QRect& r, const ButtonLook& look, const QString& text)
{
    buttonCap(p, r, look);
    legend(p, r.adjusted(0, 0, 1, 1), text, pixelFont(7, true, 0.4), look.legend);
}

// The field under a bus pop-up, where the mixer writes the bus name in white
// with its baseline on the button's last row; the field reaches a little past
// the button so that the name sits in its middle.
void popupField(QPainter& p, const QRect& button)
{
    // A 34 x 11 button gets a 36 x 14 field, with one pixel more below than above.
    sunkField(p, button.adjusted(-1, -1, 1, 2), QColor(0x0e, 0x10, 0x13));
}

void speakerIcon(QPainter& p, int x, int y)
{
    p.fillRect(x, y + 2, 2, 4, kLegend);
    for (int i = 0; i < 4; ++i)
        vline(p, x + 2 + i, y + 2 - i, y + 5 + i, kLegend);
}

// Paints a lone pressed face at 0, 0. The 13 x 13 size has to equal the button rectangles above,
// or the copy would not cover the released button exactly.
QImage pressedButton(void (*draw)(QPainter&, const QRect&, bool))
{
    QImage image = canvas(13, 13, Qt::black);
    QPainter p(&image);
    draw(p, image.rect(), true);
    return image;
}

// Number buttons need a colour and a digit as well, which the plain pointer of pressedButton
// cannot carry.
QImage pressedNumberButton(const ButtonLook& lit, int number)
{
    QImage image = canvas(13, 13, Qt::black);
    QPainter p(&image);
    numberButton(p, image.rect(), lit, number, true);
    return image;
}

} // namespace

QImage upperPanel()
{
    QImage image = canvas(kPanelWidth, kPanelHalfHeight, Qt::black);
    QPainter p(&image);
    drawPlate(p, QColor(0x27, 0x2a, 0x30), QColor(0x21, 0x24, 0x29));

    heading(p, 15, "MASTER");
    masterButton(p, kMuteMaster, palette::kUnlit, "MUTE");
    masterButton(p, kSoloMaster, palette::kUnlit, "SOLO");
    groove(p, 36);

    heading(p, 48, "VIEW");
    for (int i = 0; i < 4; ++i) {
        viewButton(p, kViewButtons[i], false);
        buttonLegend(p, kViewButtons[i], kViewLegends[i]);
    }
    // A fainter rule sets Submix, which starts at row 116, apart from the three view buttons above
    // it.
    hline(p, 22, kPanelWidth - 6, 111, QColor(0x33, 0x37, 0x3e));
    groove(p, 136);

    heading(p, 148, "PRESETS");
    for (int i = 0; i < 8; ++i)
        numberButton(p, kPresetButtons[i], palette::kLitAmber, i + 1, false);
    storeButton(p, kStoreButton, false);
    buttonLegend(p, kStoreButton, "Store");
    groove(p, 211);

    heading(p, 222, "CARD");
    for (int i = 0; i < 3; ++i)
        numberButton(p, kCardButtons[i], palette::kLitBlue, i + 1, false);
    return image;
}

QImage lowerPanel()
{
    QImage image = canvas(kPanelWidth, kPanelHalfHeight, Qt::black);
    QPainter p(&image);
    drawPlate(p, QColor(0x21, 0x24, 0x29), QColor(0x1c, 0x1f, 0x23));

    groove(p, 8);
    heading(p, 27, "MONITOR");
    monitorButton(p, lowerHalf(kMainSlot), false);
    popupField(p, lowerHalf(kBusPopups[0]));
    // The icon takes columns 62 to 67, just right of the field, which ends at 59.
    speakerIcon(p, 62, lowerHalf(kBusPopups[0]).top() + 1);
    monitorButton(p, lowerHalf(kDim), false);
    buttonLegend(p, lowerHalf(kDim), "Dim");
    monitorButton(p, lowerHalf(kMono), false);
    buttonLegend(p, lowerHalf(kMono), "Mono");
    // Placed relative to the talkback button, so it moves along when that rectangle changes: 356 -
    // 253 - 8 = row 95.
    hline(p, 5, kPanelWidth - 6, lowerHalf(kTalkback).top() - 8, QColor(0x33, 0x37, 0x3e));
    monitorButton(p, lowerHalf(kTalkback), false);
    buttonLegend(p, lowerHalf(kTalkback), "Talkback");
    groove(p, 136);

    heading(p, 152, "CUE");
    for (int i = 0; i < 3; ++i) {
        const QRect slot = lowerHalf(kCueSlots[i]);
        monitorButton(p, slot, false);
        popupField(p, lowerHalf(kBusPopups[i + 1]));
        legend(p, QRect(61, slot.top(), 9, slot.height()), QString::number(i + 1), pixelFont(9, true), kLegend);
    }
    groove(p, 222);
    legend(p, QRect(2, 230, kPanelWidth - 4, 12), "TIDEWELL", pixelFont(8, true), QColor(0x5c, 0x63, 0x6d));
    return image;
}

// The frame size repeats that of kMuteMaster and must change with it; the lit look is the upper
// frame, the armed look the lower one.
QImage muteMasterFrames() { return twoFrames({30, 11}, masterButton, palette::kLitRed, palette::kArmedRed, "MUTE"); }

QImage soloMasterFrames()
{
    return twoFrames({30, 11}, masterButton, palette::kLitYellow, palette::kArmedYellow, "SOLO");
}

QImage viewButtonPressed() { return pressedButton(viewButton); }

QImage presetButtonPressed(int preset) { return pressedNumberButton(palette::kLitAmber, preset); }

QImage storeButtonPressed() { return pressedButton(storeButton); }

QImage cardButtonPressed(int card) { return pressedNumberButton(palette::kLitBlue, card); }

QImage monitorButtonPressed() { return pressedButton(monitorButton); }

} // namespace pictures
