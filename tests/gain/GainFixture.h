#pragma once
// A mixer window on a recording card, set up as a new mix: no talkback or
// listenback input, every fader down, the monitor buttons at their defaults.
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"
#include "tests/gain/BareMix.h"
#include "tests/gain/RecordingHardware.h"
#include "tests/shell/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

class GainFixture : public ::testing::Test {
protected:
    static int heldKeys;
    static int readKeys(int mask) { return heldKeys & mask; }

    void SetUp() override
    {
        openShellResources();
        heldKeys = 0;
        SetKeyStateReader(readKeys);
        setRecordingCard(0);
        mixer = std::make_unique<MixerWindow>(0);
        startBareMix(*mixer);
        // Each test shows the strips it needs.
        for (slider& s : mixer->sliders)
            s.shown = 0;
        recordedCalls().clear();
    }
    void TearDown() override { SetKeyStateReader(nullptr); }

    slider& strip(int n) { return mixer->sliders[n]; }
    void setOutputFader(int row, int position) { strip(52 + row).pos[0] = static_cast<int16_t>(position); }
    void setButton(int n, int state) { mixer->buttons[n].state = state; }
    int32_t& stored(int crossPoint) { return mixer->hardware.gainMatrix[crossPoint]; }

    // The gain writes so far as (cross-point, value).
    std::vector<std::pair<int, int>> writes() const
    {
        std::vector<std::pair<int, int>> out;
        for (const HardwareCall& call : recordedCalls())
            if (call.kind == HardwareCall::Volume)
                out.emplace_back(call.index, call.value);
        return out;
    }
    // The value last written to a cross-point, -1 when none was.
    int lastWritten(int crossPoint) const
    {
        int value = -1;
        for (auto [index, v] : writes())
            if (index == crossPoint)
                value = v;
        return value;
    }

    std::unique_ptr<MixerWindow> mixer;
};

inline int GainFixture::heldKeys = 0;
