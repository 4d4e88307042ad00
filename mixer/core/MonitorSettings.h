#pragma once
// The window's talkback, listenback and dim settings, pan law, saved
// pseudo-bus levels and surface bank offset. Stored byte for byte at the end
// of a mix file, so its layout is fixed.
#include <cstddef>
#include <cstdint>
#include <limits>

struct MONITOR_SETTINGS {
    int32_t talkbackInput;   // input 0..25 of the talkback microphone; 26 none
    int32_t talkbackDim;     // talkback dim slider 0..100
    float talkbackGain;      // factor of the other cue-bus channels while talking
    int32_t listenbackInput; // input 0..25 of the listenback microphone; 26 none
    int32_t listenbackDim;
    float listenbackGain;    // factor of the other main-bus channels while listening
    int32_t mainDim;
    float mainDimGain;       // factor of the main monitor bus while dimmed
    int32_t panLaw;          // 0..3
    int32_t talkbackLevel;   // fader position of the talkback input on bus 14
    int32_t listenbackLevel;
    int32_t bankOffset;      // control-surface bank offset
    int32_t reserved[52];
};

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
static_assert(sizeof(MONITOR_SETTINGS) == 256);
static_assert(offsetof(MONITOR_SETTINGS, talkbackInput) == 0);
static_assert(offsetof(MONITOR_SETTINGS, talkbackDim) == 4);
static_assert(offsetof(MONITOR_SETTINGS, talkbackGain) == 8);
static_assert(offsetof(MONITOR_SETTINGS, listenbackInput) == 12);
static_assert(offsetof(MONITOR_SETTINGS, listenbackDim) == 16);
static_assert(offsetof(MONITOR_SETTINGS, listenbackGain) == 20);
static_assert(offsetof(MONITOR_SETTINGS, mainDim) == 24);
static_assert(offsetof(MONITOR_SETTINGS, mainDimGain) == 28);
static_assert(offsetof(MONITOR_SETTINGS, panLaw) == 32);
static_assert(offsetof(MONITOR_SETTINGS, talkbackLevel) == 36);
static_assert(offsetof(MONITOR_SETTINGS, listenbackLevel) == 40);
static_assert(offsetof(MONITOR_SETTINGS, bankOffset) == 44);
static_assert(offsetof(MONITOR_SETTINGS, reserved) == 48);

constexpr int32_t kNoMonitorInput = 26;

// The settings of a new mix: all zero, no talkback or listenback input, both
// levels at 0 dB.
void SetMonitorDefaults(MONITOR_SETTINGS& monitor);
