#pragma once
// The mixer of one card: its connection and gain matrix, the 80 strips, the
// 29 panel buttons and the monitor settings, and the gain path that turns
// stored gains into what the card is sent.
#include "mixer/core/CHardware.h"
#include "mixer/core/MonitorSettings.h"
#include "mixer/core/button.h"
#include "mixer/core/slider.h"

#include <cstdint>

// writeMode, handed on to CHardware::WriteVolume2k.
constexpr int kWriteNormal = 0;
constexpr int kWriteForce = 1;
constexpr int kWriteNone = 2;

class MixerWindow {
public:
    explicit MixerWindow(int card);
    ~MixerWindow();
    MixerWindow(const MixerWindow&) = delete;
    MixerWindow& operator=(const MixerWindow&) = delete;

    // Stores gain at cross-point i and writes what the monitoring rules make
    // of it; muteState 1 writes 0.
    void WriteVolume(int i, int gain, int muteState);
    // Stores gain, keeping the phase bit of the word it replaces.
    void UpdateVolume(int i, int gain);
    // Re-writes the 104 cross-points of a stereo bus 0..13.
    void UpdateOutputBus(int bus);
    void UpdateAll();
    // The monitoring rules for one gain: solo, talkback, listenback, dim.
    int dimVol(int i, int gain);
    int GetBusIndex(int n);
    // Between input channels and the places of the shown inputs in the
    // Preferences pop-ups; 26 is none.
    int InputToIndex(int n);
    int IndexToInput(int input);

    // Control-surface feedback; the bodies arrive with the surface mapping
    // (see PendingHooks.cpp).
    void move_fader(int strip, double position);
    void vpot_led(int strip, int pan);
    void led(int strip, int base, int state);

    int8_t submixBus = 0;
    int32_t writeMode = kWriteNormal;
    int32_t modified = 0;
    MONITOR_SETTINGS monitor = {};
    int32_t numCards = 0;
    int32_t card = 0;
    slider sliders[kStrips];
    button buttons[kButtons];
    CHardware hardware;
    int32_t selectedStrip = -1;
    int32_t monitorSlot = 0;
};

// A stored gain word as written: a phase-inverted gain becomes negative.
int getVol(int word);
