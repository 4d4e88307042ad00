#include "mixer/core/MixerWindow.h"

MixerWindow::MixerWindow(int cardIndex) : card(cardIndex)
{
    numCards = hardware.OpenDriver(card);
    for (int s = 0; s < kStrips; s++)
        sliders[s].init(s, s < 26 ? 0 : s < kChannelStrips ? 1 : 2, this);
    for (int n = 0; n < kButtons; n++)
        buttons[n].init(n, this);
}

MixerWindow::~MixerWindow() { hardware.DriverClose(); }
