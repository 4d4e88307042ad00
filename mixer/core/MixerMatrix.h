#pragma once
// A card's routing matrix window: one cell per cross-point of the shown
// strips, labels along the edges.
#include "mixer/shell/CWindow.h"

#include <cstdint>

class MixerWindow;

class MixerMatrix : public CWindow {
public:
    explicit MixerMatrix(MixerWindow* mixer);

    // Shows the window sized for the shown strips, or brings it to the front.
    void ShowMatrix();

    MixerWindow* mixer;
    int32_t cellChannel = 0;
    int32_t cellOutput = 0;
    int32_t dragging = 0;
    int32_t dragY = 0;
    double dragValue = 1000.0;
    int32_t highlightOutput = -1;
    int32_t highlightChannel = -1;
};
