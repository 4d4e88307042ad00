/*
 * Draws the card's gains as a grid and turns mouse actions on a cell into calls to the channel's
 * slider. XyToIndex maps pixels to strips and DrawValue maps strips to pixels, both through the
 * strips' shown and matrixIndex fields. MouseDown keeps the cell it hits, and a Control-drag goes
 * on working on that cell until MouseUp. Texts and pictures come from hardware.gainMatrix at
 * drawing time, so a changed gain shows only after slider::UpdateMatrix or a repaint.
 */
#include "mixer/core/MixerMatrix.h"

#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kOffsetFromMixer = 20;
// Two outputs for each bus; slider::UpdateMatrix relies on this pairing.
constexpr int kOutputs = 28;
// drag_slider's start value: the drag begins at the stored level.
constexpr double kDragStart = 1000.0;
constexpr unsigned kCellText = 0xFF40;
constexpr unsigned kLabelText = 0;

// Grid pictures of an off cell, by where interface groups begin.
constexpr int kGrid = 27;
constexpr int kGridChannelGroup = 32;
constexpr int kGridOutputGroup = 33;
constexpr int kGridBothGroups = 34;
constexpr int kUnityCell = 30;
constexpr int kValueCell = 29;
constexpr int kMutedCell = 37;
constexpr int kInvertedCell = 41;

} // namespace

// The owner must have opened its driver already, because the card name is used here. The position
// is a first guess that a loaded mix may replace.
MixerMatrix::MixerMatrix(MixerWindow* owner) : mixer(owner)
{
    Create(kMatrixWindowKind, owner->hardware.cardName);
    left = owner->left + kOffsetFromMixer;
    top = owner->top + kOffsetFromMixer;
}

// Finds the strips by searching for the row and column of the point. With 32 x 12 cells, (70, 30)
// gives column 1 and row 1. Use the results only after a return of 1, since channel may be set
// although no output was found.
int MixerMatrix::XyToIndex(int x, int y, int* output, int* channel)
{
    // The first column and row hold labels, hence also the - 1 below.
    if (x < kCellWidth || x >= docWidth || y < kCellHeight || y >= docHeight)
        return 0;
    const int row = y / kCellHeight - 1;
    const int column = x / kCellWidth - 1;
    int c = 0;
    // Hidden strips are passed over, whatever matrixIndex they still hold.
    while (c < kChannelStrips && !(mixer->sliders[c].shown && mixer->sliders[c].matrixIndex == row))
        c++;
    if (c == kChannelStrips)
        return 0;
    *channel = c;
    int o = 0;
    while (o < kOutputs && !(mixer->sliders[kFirstOutputStrip + o].shown &&
                       mixer->sliders[kFirstOutputStrip + o].matrixIndex == column))
        o++;
    if (o == kOutputs)
        return 0;
    *output = o;
    return 1;
}

// Redraws the two cells of bus b, for example outputs 6 and 7 for bus 3. It changes no gain.
void slider::UpdateMatrix(char b)
{
    MixerMatrix* matrix = mixer->matrix.get();
    if (!matrix || matrix->hidden)
        return;
    matrix->DrawValue(index, 2 * b);
    matrix->DrawValue(index, 2 * b + 1);
}

// Draws one cell from the stored gain. Numbers out of range and hidden strips are ignored, so
// callers can loop over everything.
void MixerMatrix::DrawValue(int channel, int output)
{
    if (channel < 0 || channel >= kChannelStrips || output < 0 || output >= kOutputs)
        return;
    const slider& ch = mixer->sliders[channel];
    const slider& out = mixer->sliders[kFirstOutputStrip + output];
    if (!ch.shown || !out.shown)
        return;
    const int column = out.matrixIndex + 1;
    const int row = ch.matrixIndex + 1;
    // Cells under the label column and row stay covered.
    if (kCellWidth * column < hPos + kCellWidth || kCellHeight * row < vPos + kCellHeight)
        return;
    // The gains lie output by output with 52 channels each: output 2, channel 5 is entry 2 * 52 +
    // 5 = 109.
    const uint32_t g = static_cast<uint32_t>(mixer->hardware.gainMatrix[output * 52 + channel]);
    // The top bit marks an inverted gain; the rest is its size, with 32768 as 0 dB.
    const uint32_t magnitude = g & 0x7FFFFFFF;
    const bool muted = ch.muteState == 1;
    // An off cell shows no number, only a grid picture that marks where a group of channels,
    // outputs or both begins.
    if (magnitude == 0) {
        const int32_t* groups = mixer->GetRaster();
        const bool a = groups[ch.rowPosition] == 1;
        const bool b = groups[out.rowPosition] == 1;
        const int picture = a && b ? kGridBothGroups : a ? kGridChannelGroup : b ? kGridOutputGroup : kGrid;
        CopyBitMap(kCellWidth * column, kCellHeight * row, kCellWidth, kCellHeight, 0, 0, picture);
        return;
    }
    char text[32];
    int picture = kValueCell;
    if (g == 32768) {
        std::snprintf(text, sizeof text, "0.0");
        picture = muted ? kMutedCell : kUnityCell;
    } else {
        // Half of unity, 16384, gives 20 * log10(0.5), shown as -6.0. The magnitude can't be 0
        // here, so the logarithm is defined.
        std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(magnitude / 32768.0));
        // Muting takes precedence over inversion. An inverted unity gain also comes here and shows
        // 0.0 on the inverted picture.
        picture = muted ? kMutedCell : (g & 0x80000000u) ? kInvertedCell : kValueCell;
    }
    DrawMatrix(column, row, text, kCellText, picture);
}

// The picture goes first because it covers the whole cell, text included. The top left corner gets
// no text.
void MixerMatrix::DrawMatrix(int column, int row, const char* text, unsigned int colour, int picture)
{
    CopyBitMap(kCellWidth * column, kCellHeight * row, kCellWidth, kCellHeight, 0, 0, picture);
    if (column != 0 || row != 0)
        DrawText(text, kCellWidth * column, kCellHeight * row, kCellWidth, kCellHeight, colour, false);
}

// Draws a strip's label at both ends of its column or row. A negative strip number does nothing,
// which MouseMove relies on.
void MixerMatrix::DrawXy(int strip, int picture)
{
    if (strip < 0 || strip >= kStrips || !mixer->sliders[strip].shown)
        return;
    slider& s = mixer->sliders[strip];
    char name[80];
    s.get_bus_text2(name);
    const auto label = [&](int x, int y) {
        CopyBitMap(x, y, kCellWidth, kCellHeight, 0, 0, picture);
        DrawText(name, x, y, kCellWidth, kCellHeight, kLabelText, true);
    };
    if (s.kind == 2) {
        // The first label is placed at the scroll position and so stays in view; the second sits
        // at the end of the document.
        label(kCellWidth * s.rowPosition + kCellWidth, vPos);
        label(kCellWidth * s.rowPosition + kCellWidth, docHeight - kCellHeight);
    } else {
        label(hPos, kCellHeight * s.matrixIndex + kCellHeight);
        label(docWidth - kCellWidth, kCellHeight * s.matrixIndex + kCellHeight);
    }
}

// The order matters: labels go over the cells, and the corners go over both.
void MixerMatrix::Paint()
{
    for (int output = 0; output < kOutputs; output++)
        for (int channel = 0; channel < kChannelStrips; channel++)
            DrawValue(channel, output);
    for (int strip = 0; strip < kStrips; strip++)
        DrawXy(strip, kLabelPicture);
    const int right = docWidth - kCellWidth;
    const int bottom = docHeight - kCellHeight;
    const int corners[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (const auto& corner : corners)
        CopyBitMap(corner[0], corner[1], kCellWidth, kCellHeight, 0, 0, kLabelPicture);
}

void MixerMatrix::UpdateMatrix()
{
    if (!hidden)
        Paint();
}

void MixerMatrix::ShowMatrix()
{
    // An open window is only raised, without a new size. Timer therefore marks it hidden before
    // calling this when the strips have changed.
    if (!hidden) {
        SetForeground();
        return;
    }
    hidden = 0;
    Show(true);
    // A label column or row at each edge, and a cell for each shown strip.
    docWidth = 2 * kCellWidth;
    // With all 28 outputs and 52 channels shown this gives 30 * 32 = 960 by 54 * 12 = 648.
    docHeight = 2 * kCellHeight;
    for (int strip = 0; strip < kStrips; strip++) {
        const slider& s = mixer->sliders[strip];
        if (!s.shown)
            continue;
        if (s.kind == 2)
            docWidth += kCellWidth;
        else
            docHeight += kCellHeight;
    }
    UpdateWindow();
    SetForeground();
}

// Handles the two commands that toggle this window and passes the rest to the mixer.
void MixerMatrix::MenuBar(int command)
{
    if (command != 'matx' && command != 'quit') {
        mixer->MenuBar(command);
        return;
    }
    if (!hidden) {
        hidden = 1;
        Show(false);
        // Saves once the last of the two windows is gone; HideWindow does the same from the other
        // side.
        if (mixer->hidden)
            mixer->SaveDefault();
    } else {
        ShowMatrix();
    }
    mixer->CheckMenu();
}

void MixerMatrix::KeyDown(char c) { mixer->KeyDown(c); }

// Stores the cell for the whole gesture. Control starts a drag, a plain click goes to set_slider
// at once.
void MixerMatrix::MouseDown(int x, int y)
{
    if (!XyToIndex(x, y, &cellOutput, &cellChannel))
        return;
    if (GetKey(kControlKey)) {
        dragY = y;
        dragging = 1;
        dragValue = kDragStart;
        return;
    }
    mixer->sliders[cellChannel].set_slider(cellOutput);
}

void MixerMatrix::MouseMove(short x, short y)
{
    if (dragging) {
        // Moving up gives a positive distance. Each call gets the value the last one returned, so
        // the drag builds up over the moves.
        dragValue = mixer->sliders[cellChannel].drag_slider(cellOutput, dragY - y, dragValue);
        dragY = y;
        return;
    }
    int output = 0;
    int channel = 0;
    if (XyToIndex(x, y, &output, &channel)) {
        // Only a changed label is redrawn, so moving within a cell draws nothing.
        if (output != highlightOutput)
            highlight(highlightOutput, kFirstOutputStrip + output);
        if (channel != highlightChannel)
            highlight(highlightChannel, channel);
        return;
    }
    if (highlightOutput >= 0 || highlightChannel >= 0) {
        // The test is needed here: with -1 the sum would name the last channel strip. For the
        // channel below, DrawXy ignores the -1 itself.
        if (highlightOutput >= 0)
            DrawXy(kFirstOutputStrip + highlightOutput, kLabelPicture);
        DrawXy(highlightChannel, kLabelPicture);
        highlightOutput = -1;
        highlightChannel = -1;
    }
}

// The strip number tells whether field is the output or the channel highlight. Outputs are kept
// relative to the first output strip, so strip 57 is stored as 5.
void MixerMatrix::highlight(int32_t& field, int strip)
{
    DrawXy(strip, kHighlightPicture);
    const bool output = strip >= kFirstOutputStrip;
    if (field >= 0)
        DrawXy(output ? kFirstOutputStrip + field : field, kLabelPicture);
    field = output ? strip - kFirstOutputStrip : strip;
}

void MixerMatrix::MouseUp() { dragging = 0; }

// (0, 0) lies in the label corner and hits no cell, so outside a drag this removes the highlight.
void MixerMatrix::MouseLeave() { MouseMove(0, 0); }

// Rounds down to a whole cell: 70 becomes 64.
int MixerMatrix::RoundX(int v) { return v / kCellWidth * kCellWidth; }

int MixerMatrix::RoundY(int v) { return v / kCellHeight * kCellHeight; }
