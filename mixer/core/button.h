#pragma once
// One of the 29 panel buttons. The states of the masters, the monitor
// buttons and the bus pop-ups are the switches the gain path reads.
#include <cstdint>

class CTip;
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
    // Presses, drawing and the surface LED; the bodies arrive with the
    // panel (see PendingHooks.cpp). button_down yields 1 after a row switch
    // and 2 after the submix switch.
    int button_down(short x, short y, bool hitTest);
    void button_up();
    void rbutton_down(short x, short y);
    void set_button(int state);
    void paint();

    int32_t groupFirst = 0;
    int32_t groupLast = 0;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t tipWidth = 0;
    int32_t state = 0;
    CTip* tip = nullptr;
    MixerWindow* mixer = nullptr;
};
