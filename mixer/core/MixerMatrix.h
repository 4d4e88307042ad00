#pragma once
// A card's routing matrix window: one 32 x 12 cell per cross-point of the
// shown strips, outputs across and channels down, labels along all four
// edges. A click switches a cross-point off or on, a Control-drag changes
// its gain, and the labels of the cell under the mouse are highlighted.
#include "mixer/shell/CWindow.h"

#include <cstdint>

class MixerWindow;

constexpr int kCellWidth = 32;
constexpr int kCellHeight = 12;
// Label pictures: plain and highlighted.
constexpr int kLabelPicture = 31;
constexpr int kHighlightPicture = 28;

class MixerMatrix : public CWindow {
public:
    explicit MixerMatrix(MixerWindow* mixer);

    void ShowMatrix();
    // A full repaint while shown.
    void UpdateMatrix();
    void DrawValue(int channel, int output);
    void DrawXy(int strip, int picture);
    void DrawMatrix(int column, int row, const char* text, unsigned int colour, int picture);
    // 1 with the cell's output and channel strip when (x, y) lies in a cell.
    int XyToIndex(int x, int y, int* output, int* channel);

    void MenuBar(int command) override;
    void KeyDown(char c) override;
    void MouseDown(int x, int y) override;
    void MouseUp() override;
    void MouseMove(short x, short y) override;
    void MouseLeave() override;
    void Paint() override;
    int RoundX(int v) override;
    int RoundY(int v) override;

    MixerWindow* mixer;
    int32_t cellChannel = 0;
    int32_t cellOutput = 0;
    int32_t dragging = 0;
    int32_t dragY = 0;
    double dragValue = 1000.0;
    int32_t highlightOutput = -1;
    int32_t highlightChannel = -1;

private:
    void highlight(int32_t& field, int strip);
};
