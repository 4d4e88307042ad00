#include "mixer/core/MixerWindow.h"

#include "mixer/core/MixerMatrix.h"

int32_t IgnorePosition = 0;
int32_t LinkFaders = 0;

MixerWindow::MixerWindow(int cardIndex) : card(cardIndex)
{
    numCards = hardware.OpenDriver(card);
    matrix = std::make_unique<MixerMatrix>(this);
    for (int s = 0; s < kStrips; s++)
        sliders[s].init(s, s < 26 ? 0 : s < kChannelStrips ? 1 : 2, this);
    for (int n = 0; n < kButtons; n++)
        buttons[n].init(n, this);
}

MixerWindow::~MixerWindow()
{
    matrix.reset();
    hardware.DriverClose();
}
