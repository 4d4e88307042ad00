#pragma once
// One of the 29 panel buttons at the right edge of a mixer window: the
// masters, row switches, presets with store, card switch, monitor slots,
// talkback, dim, mono and the bus pop-ups. The states of the masters, the
// monitor buttons and the pop-ups are the switches the gain path reads.
#include <cstdint>

class MixerWindow;
class CTip;

constexpr int kButtons = 29;
constexpr int kMuteMasterButton = 0;
constexpr int kSoloMasterButton = 1;
constexpr int kFirstPresetButton = 6;
constexpr int kLastPresetButton = 13;
constexpr int kStoreButton = 14;
constexpr int kFirstCardButton = 15;
constexpr int kMainMixSlotButton = 18;
constexpr int kTalkbackButton = 22;
constexpr int kDimButton = 23;
constexpr int kMonoButton = 24;
constexpr int kMainBusButton = 25;
constexpr int kCue1Button = 26;
constexpr int kCue2Button = 27;
constexpr int kCue3Button = 28;
// Buttons below this one lie in the upper half of the panel.
constexpr int kFirstLowerButton = 18;
// State of a cue pop-up set to no bus.
constexpr int kNoBus = 14;

// The panel's width at the right edge of the document, and where its lower
// half begins.
constexpr int kPanelWidth = 72;
constexpr int kLowerPanelTop = 253;

// x (from the panel's left edge), y, width and height of each button.
extern const int bxy[kButtons][4];
// Picture of each button pressed; its second frame lies below the first.
extern const int b_bmp[kButtons];

// The five buttons whose state a surface LED shows, and its note, in the
// order init_controller sends them.
struct PanelLed {
    int note;
    int button;
};
constexpr PanelLed kPanelLeds[] = {
    {44, kMuteMasterButton}, {43, kSoloMasterButton}, {93, kDimButton}, {94, kTalkbackButton}, {42, kMonoButton}};

// button_down's results, for the caller to re-lay the window out.
constexpr int kRowsChanged = 1;
constexpr int kSubmixViewChanged = 2;

class button {
public:
    button();
    ~button();
    button(const button&) = delete;
    button& operator=(const button&) = delete;

    void init(int index, MixerWindow* mixer);
    bool in_rect(short x, short y);
    // A press; with hitTest a point outside the button does nothing.
    int button_down(short x, short y, bool hitTest);
    void button_up();
    // Renames a preset.
    void rbutton_down(short x, short y);
    // Draws the button showing state and mirrors the stored state to the
    // surface; the stored state does not change.
    void set_button(int state);
    void set_radio_button();
    void set_preset();
    // Drawn state of the masters: 0 off, 1 on with a strip muted (soloed),
    // 2 on with none.
    void set_mute_state();
    void set_solo_state();
    void paint();

    int32_t groupFirst = 0;
    int32_t groupLast = 0;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t tipWidth = 0;
    int32_t state = 0;
    // Owned: the help tag of a preset button, showing its name.
    CTip* tip = nullptr;
    MixerWindow* mixer = nullptr;

private:
    bool halfLive();
    void popup(short x, short y);
    // The preset's name; with fillEmpty an empty one becomes "Preset %d".
    char* presetName(bool fillEmpty);
    void storePresetName();
};
