#pragma once
#include "mixer/core/MixerWindow.h"

#include <cstring>

// The constructor loads the card's default mix (the factory routing when
// there is no file); these tests start from a bare mix instead: faders down,
// pans hard left, no flags, every strip on bus 0, the panel buttons as they
// start, nothing stored or sent.
inline void startBareMix(MixerWindow& mixer)
{
    for (int n = 0; n < kButtons; n++) {
        mixer.buttons[n].state = 0;
        mixer.buttons[n].init(n, &mixer);
    }
    mixer.monitorSlot = 0;
    mixer.submixView = 0;
    mixer.submixBus = 0;
    for (slider& s : mixer.sliders) {
        for (int b = 0; b < kBuses; b++) {
            s.pos[b] = 0;
            s.pan[b] = 0;
        }
        s.flags = 0;
        s.bus = 0;
        s.otherBus = 0;
        s.muteState = 0;
    }
    std::memset(mixer.hardware.gainMatrix, 0, sizeof mixer.hardware.gainMatrix);
    std::memset(mixer.hardware.sentCache, 0, sizeof mixer.hardware.sentCache);
    SetMonitorDefaults(mixer.monitor);
}
