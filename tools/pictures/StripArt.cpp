#include "StripArt.h"

#include "ArtKit.h"
#include "Palette.h"
#include "mixer/core/FaderLaw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pictures {
namespace {

constexpr int kKnobTravel = 137; // pixels from the top position to the bottom one
constexpr int kKnobCentre = 6;   // row of the knob's white line
constexpr int kMeterX = 20;
constexpr int kScaleLabelX = 28;
constexpr double kNoGain = -1000.0;

const QRect kMuteButton{3, 3, 13, 13};
const QRect kSoloButton{20, 3, 13, 13};
const QRect kPanField{3, 19, 30, 13};
constexpr int kBusFieldTop = 239;

struct ScaleMark {
    double stripDb; // the level the strip's value field shows there
    const char* label; // digits, or "~" for no gain
};

// Knob offset from the track top when the fader stands at this gain.
int knobOffset(double gainDb)
{
    if (gainDb <= kNoGain)
        return kKnobTravel;
    const int position = Truncate(Lin2Log(std::pow(10.0, gainDb / 20.0)) * kFaderTop);
    return kKnobTravel - std::min(position, kFaderTop) / 8;
}

// Output faders read 0 dB at the top, so they sit 6 dB lower on the same law.
double faderGain(double stripDb, bool channel) { return channel ? stripDb : stripDb + 20.0 * std::log10(2.0); }

std::vector<ScaleMark> scaleMarks(bool channel)
{
    if (channel)
        return {{6, "6"}, {0, "0"}, {-5, "5"}, {-10, "10"}, {-20, "20"}, {-30, "30"}, {-40, nullptr},
                {kNoGain, "~"}};
    return {{0, "0"}, {-6, "6"}, {-10, "10"}, {-20, "20"}, {-30, "30"}, {-40, nullptr}, {kNoGain, "~"}};
}

// Which row of the meter column lights at which colour: green for most of
// the travel, then yellow, red at the top. Row 0 is the top.
QColor meterColour(int row)
{
    const double f = double(kMeterHeight - 1 - row) / (kMeterHeight - 1);
    if (f < 0.62)
        return blend(QColor(0x2c, 0xd6, 0x4c), QColor(0x9c, 0xe6, 0x30), f / 0.62);
    if (f < 0.84)
        return blend(QColor(0xff, 0xd8, 0x1c), QColor(0xff, 0xa8, 0x18), (f - 0.62) / 0.22);
    return QColor(0xff, 0x34, 0x28);
}

// LED segments of two rows with a dark row between them, counted from the
// bottom so that the first lit row is always a segment.
bool isSegmentGap(int row) { return (kMeterHeight - 1 - row) % 3 == 2; }

// Scale numerals in 3 x 5 pixels: at 1:1 beside the meter, where only seven
// pixels are free, a drawn font would blur. '~' is the infinity sign.
const char* glyphRows(char c)
{
    switch (c) {
    case '0': return "111101101101111";
    case '1': return "010110010010010";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '8': return "111101111101111";
    default: return nullptr;
    }
}

// Centred in x0..x0 + width - 1, on row y.
void scaleLabel(QPainter& p, int x0, int width, int y, const char* text, QColor colour)
{
    if (text[0] == '~') {
        const char* rows[] = {"0110110", "1001001", "0110110"};
        const int x = x0 + (width - 7) / 2;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 7; ++c)
                if (rows[r][c] == '1')
                    p.fillRect(x + c, y - 1 + r, 1, 1, colour);
        return;
    }
    const int count = int(std::strlen(text));
    int x = x0 + (width - (4 * count - 1)) / 2;
    for (const char* c = text; *c; ++c, x += 4) {
        const char* bits = glyphRows(*c);
        for (int i = 0; i < 15; ++i)
            if (bits && bits[i] == '1')
                p.fillRect(x + i % 3, y - 2 + i / 3, 1, 1, colour);
    }
}

void drawMeterColumn(QPainter& p, int x0, int y0, bool lit)
{
    const QColor gap{0x06, 0x07, 0x08};
    p.fillRect(x0, y0, kMeterWidth, kMeterHeight, gap);
    for (int row = 0; row < kMeterHeight; ++row) {
        if (isSegmentGap(row))
            continue;
        const QColor led = meterColour(row);
        // Unlit LEDs keep a trace of their colour, so the scale shows when silent.
        const QColor face = lit ? led : blend(QColor(0x0d, 0x0d, 0x0e), led, 0.16);
        hline(p, x0 + 1, x0 + kMeterWidth - 2, y0 + row, face);
        if (lit)
            p.fillRect(x0 + 2, y0 + row, 2, 1, face.lighter(125));
    }
}

void drawPanField(QPainter& p)
{
    sunkField(p, kPanField, QColor(0x15, 0x18, 0x1c));
    const int mid = kPanField.top() + 6;
    hline(p, kPanField.left() + 2, kPanField.right() - 2, mid, QColor(0x3c, 0x42, 0x4b));
    // The centre sits under the marker's two columns at the centre pan.
    const int centre = kPanCentre / 8 + kPanField.left();
    const QColor tick{0x8a, 0x92, 0x9c};
    p.fillRect(centre, kPanField.top() + 2, 2, 3, tick);
    p.fillRect(centre, kPanField.bottom() - 4, 2, 3, tick);
    for (int x : {kPanField.left() + 2, kPanField.right() - 2})
        vline(p, x, mid - 2, mid + 2, QColor(0x4e, 0x55, 0x5f));
}

void drawFaderTrack(QPainter& p, const StripGeometry& strip)
{
    const int top = strip.trackY + 3, bottom = strip.trackY + kKnobTravel + 12 - 4;
    p.fillRect(8, top, 5, bottom - top + 1, QColor(0x12, 0x14, 0x17));
    p.fillRect(9, top + 1, 3, bottom - top - 1, QColor(0x02, 0x02, 0x03));
    vline(p, 13, top, bottom, QColor(0x3c, 0x41, 0x49));

    for (const ScaleMark& mark : scaleMarks(strip.channel)) {
        const double gain = mark.stripDb <= kNoGain ? kNoGain : faderGain(mark.stripDb, strip.channel);
        const int y = strip.trackY + knobOffset(gain) + kKnobCentre;
        const bool unity = mark.stripDb == (strip.channel ? 0 : -6);
        const QColor tick = unity ? QColor(0xe8, 0xeb, 0xef) : QColor(0x76, 0x7e, 0x89);
        hline(p, unity ? 2 : 4, 7, y, tick);
        hline(p, 14, unity ? 18 : 16, y, tick);
        if (mark.label)
            scaleLabel(p, kScaleLabelX, 7, y, mark.label, unity ? QColor(0xe8, 0xeb, 0xef) : QColor(0x9a, 0xa2, 0xad));
    }
}

void drawNameField(QPainter& p, const QRect& r, QColor fill, QColor edge)
{
    p.fillRect(r, fill);
    hline(p, r.left(), r.right(), r.top(), fill.darker(135));
    vline(p, r.left(), r.top(), r.bottom(), fill.darker(135));
    hline(p, r.left() + 1, r.right(), r.bottom(), fill.lighter(112));
    vline(p, r.right(), r.top() + 1, r.bottom(), fill.lighter(112));
    if (edge.isValid())
        frame(p, r, edge);
}

// Runs the full width, so that the mixer's copy of it one pixel to the left
// shows the same field.
void drawBusField(QPainter& p)
{
    const int top = kBusFieldTop;
    hline(p, 1, kStripWidth - 1, top, QColor(0x06, 0x07, 0x08));
    p.fillRect(1, top + 1, kStripWidth - 1, 10, QColor(0x0e, 0x10, 0x13));
    hline(p, 1, kStripWidth - 1, top + 11, QColor(0x34, 0x38, 0x40));
}

} // namespace

QImage stripBackground(const StripGeometry& strip, bool odd)
{
    QImage image = canvas(kStripWidth, strip.height, Qt::black);
    QPainter p(&image);
    verticalGradient(p, image.rect(), odd ? QColor(0x2c, 0x30, 0x37) : QColor(0x31, 0x35, 0x3d),
                     odd ? QColor(0x23, 0x26, 0x2c) : QColor(0x27, 0x2a, 0x31));
    // Pairs read as one: a light edge left of each pair, a dark one right.
    vline(p, 0, 0, strip.height - 1, odd ? QColor(0x30, 0x34, 0x3b) : QColor(0x44, 0x4a, 0x54));
    vline(p, kStripWidth - 1, 0, strip.height - 1, odd ? QColor(0x0e, 0x0f, 0x11) : QColor(0x1d, 0x20, 0x24));

    if (strip.channel) {
        letterButton(p, kMuteButton, palette::kUnlit, "M");
        letterButton(p, kSoloButton, palette::kUnlit, "S");
        drawPanField(p);
    }
    sunkField(p, QRect(3, strip.numberY, 29, 12), palette::kLcd);
    drawFaderTrack(p, strip);
    frame(p, QRect(kMeterX - 1, strip.meterTop - 1, kMeterWidth + 2, kMeterHeight + 2), QColor(0x0a, 0x0b, 0x0d));
    drawMeterColumn(p, kMeterX, strip.meterTop, false);
    sunkField(p, QRect(3, strip.valueY, 29, 12), palette::kLcd);
    drawNameField(p, QRect(2, strip.nameY, 32, 12), palette::kScribble, QColor());
    if (strip.channel)
        drawBusField(p);
    return image;
}

QImage faderKnob()
{
    QImage image = canvas(13, 12, QColor(0x14, 0x15, 0x18));
    QPainter p(&image);
    verticalGradient(p, QRect(1, 1, 11, 10), QColor(0xd8, 0xdc, 0xe2), QColor(0x84, 0x8a, 0x93));
    hline(p, 1, 11, 1, QColor(0xf2, 0xf4, 0xf6));
    for (int ridge : {3, 9})
        hline(p, 2, 10, ridge, QColor(0x62, 0x68, 0x70));
    hline(p, 1, 11, kKnobCentre - 1, QColor(0x22, 0x24, 0x28));
    hline(p, 1, 11, kKnobCentre, QColor(0xff, 0xff, 0xff));
    hline(p, 1, 11, kKnobCentre + 1, QColor(0x22, 0x24, 0x28));
    return image;
}

QImage panMarker()
{
    QImage image = canvas(2, 13, QColor(0xff, 0x8c, 0x1a));
    QPainter p(&image);
    vline(p, 0, 0, 12, QColor(0xff, 0xd4, 0x90));
    return image;
}

QImage litMeter()
{
    QImage image = canvas(kMeterWidth, kMeterHeight, Qt::black);
    QPainter p(&image);
    drawMeterColumn(p, 0, 0, true);
    return image;
}

QImage peakMarker()
{
    QImage image = canvas(kMeterWidth, 4, QColor(0x06, 0x07, 0x08));
    QPainter p(&image);
    p.fillRect(0, 0, kMeterWidth, 2, QColor(0xff, 0xff, 0xff));
    hline(p, 1, kMeterWidth - 2, 2, QColor(0xb8, 0xe8, 0xff));
    return image;
}

QImage overField()
{
    QImage image = canvas(29, 12, QColor(0x50, 0x06, 0x06));
    QPainter p(&image);
    verticalGradient(p, QRect(1, 1, 27, 10), QColor(0xe4, 0x2c, 0x2c), QColor(0x9c, 0x0e, 0x0e));
    return image;
}

QImage bankValueField()
{
    QImage image = canvas(29, 12, QColor(0x4a, 0x9a, 0xb2));
    QPainter p(&image);
    verticalGradient(p, QRect(1, 1, 27, 10), QColor(0xc4, 0xf0, 0xfc), QColor(0x9a, 0xdc, 0xf0));
    return image;
}

QImage nameField(NameField kind)
{
    QImage image = canvas(32, 12, Qt::black);
    QPainter p(&image);
    const QRect r = image.rect();
    switch (kind) {
    case NameField::Selected:
        drawNameField(p, r, palette::kHighlight, QColor());
        break;
    case NameField::RecordOutput:
        drawNameField(p, r, QColor(0xff, 0xa8, 0x9c), palette::kRecordRed);
        vline(p, 1, 1, 10, palette::kRecordRed);
        break;
    case NameField::SelectedRecordOutput:
        drawNameField(p, r, palette::kHighlight, palette::kRecordRed);
        vline(p, 1, 1, 10, palette::kRecordRed);
        break;
    }
    return image;
}

QImage muteButtonFrames() { return twoFrames({13, 13}, letterButton, palette::kLitRed, palette::kArmedRed, "M"); }

QImage soloButtonFrames()
{
    return twoFrames({13, 13}, letterButton, palette::kLitYellow, palette::kArmedYellow, "S");
}

QImage blankPlate()
{
    QImage image = canvas(2 * kStripWidth, kChannelStrip.height, QColor(0x1b, 0x1d, 0x21));
    // A faint hatch says "nothing here"; it repeats, so any part of it copied
    // alone looks the same.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x + y) % 6 == 0)
                image.setPixel(x, y, qRgb(0x24, 0x27, 0x2c));
    QPainter p(&image);
    for (int x : {0, kStripWidth})
        vline(p, x, 0, image.height() - 1, QColor(0x2c, 0x2f, 0x35));
    for (int x : {kStripWidth - 1, 2 * kStripWidth - 1})
        vline(p, x, 0, image.height() - 1, QColor(0x10, 0x11, 0x13));
    return image;
}

} // namespace pictures
