#pragma once
// A help tag over a rectangle of a mixer window: shown on the third timer
// tick in a row that finds the last mouse position inside it, taken down at
// the first tick that does not.
#include <cstdint>

class CWindow;

constexpr int kTipTextSize = 80;
// Ticks in a row with the mouse inside before the tag shows.
constexpr int kTipDelayTicks = 3;

class CTip {
public:
    // x, y, width and height in document coordinates of window.
    CTip(CWindow* window, int x, int y, int width, int height, const char* text);
    ~CTip();
    CTip(const CTip&) = delete;
    CTip& operator=(const CTip&) = delete;

    void TipOn();
    // Hides the tag if this tip shows it.
    void TipOff();
    void UpdateText(const char* text);
    // One tick: the window's last mouse position (document), its content
    // corner (global) and scroll position.
    void Timer(int mouseX, int mouseY, int left, int top, int hPos, int vPos);

    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t left = 0;
    int32_t top = 0;
    int32_t hPos = 0;
    int32_t vPos = 0;
    char text[kTipTextSize];
    int32_t hoverTicks = 0;
};
