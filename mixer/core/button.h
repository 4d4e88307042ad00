#pragma once
// One of the 29 panel buttons. The states of the masters, the monitor
// buttons and the bus pop-ups are the switches the gain path reads.
#include <cstdint>

class MixerWindow;

constexpr int kButtons = 29;
constexpr int kMuteMasterButton = 0;
constexpr int kSoloMasterButton = 1;
constexpr int kFirstCardButton = 15;
constexpr int kMainMixSlotButton = 18;
constexpr int kTalkbackButton = 22;
constexpr int kDimButton = 23;
constexpr int kMonoButton = 24;
constexpr int kMainBusButton = 25;
constexpr int kCue1Button = 26;
constexpr int kCue2Button = 27;
constexpr int kCue3Button = 28;
// State of a cue pop-up set to no bus.
constexpr int kNoBus = 14;

class button {
public:
    button() = default;
    button(const button&) = delete;
    button& operator=(const button&) = delete;

    void init(int index, MixerWindow* mixer);
    // Drawn state of the masters: 0 off, 1 on with a strip muted (soloed),
    // 2 on with none.
    void set_mute_state();
    void set_solo_state();
    // Drawing and surface LED; the body arrives with the panel's drawing
    // (see PendingHooks.cpp).
    void set_button(int state);

    int32_t groupFirst = 0;
    int32_t groupLast = 0;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t state = 0;
    MixerWindow* mixer = nullptr;
};
