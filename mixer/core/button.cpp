/*
 * Places, draws and runs the buttons of the panel at the window's right edge. init must come
 * first: it stores the window and turns the index into a kind, which decides what a press does.
 * button_down changes the state, then redraws and starts the work that follows, such as new gains,
 * a card switch or a preset file, and its result tells the caller when the rows or the submix view
 * changed. Drawing goes through set_button, which takes the look to draw as an argument but sends
 * the stored state to the surface, so the two can differ.
 */
#include "mixer/core/button.h"

#include "mixer/core/MixerPictures.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/CTip.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <cstdio>
#include <cstring>

// Rows follow the button index, not the place on screen: button 22 lies below 23 and 24. y counts
// from the top of the whole panel, for the lower half too.
const int bxy[kButtons][4] = {
    {6, 19, 30, 11},  {38, 19, 30, 11}, {6, 53, 13, 13},  {6, 73, 13, 13},   {6, 93, 13, 13},
    {6, 116, 13, 13}, {6, 153, 13, 13}, {22, 153, 13, 13}, {38, 153, 13, 13}, {53, 153, 13, 13},
    {6, 173, 13, 13}, {22, 173, 13, 13}, {38, 173, 13, 13}, {53, 173, 13, 13}, {6, 192, 13, 13},
    {6, 227, 13, 13}, {29, 227, 13, 13}, {53, 227, 13, 13}, {6, 287, 13, 13},  {6, 412, 13, 13},
    {6, 432, 13, 13}, {6, 452, 13, 13},  {6, 356, 13, 13},  {6, 307, 13, 13},  {6, 327, 13, 13},
    {25, 288, 34, 11}, {25, 413, 34, 11}, {25, 433, 34, 11}, {25, 453, 34, 11},
};

// The last four are the bus pop-ups, which set_button draws as text on the panel background
// without a picture from here.
const int b_bmp[kButtons] = {10, 11, 12, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                             22, 23, 24, 25, 25, 25, 25, 25, 25, 25, 0,  0,  0,  0};

namespace {

constexpr unsigned kWhite = 0xFFFFFF;

// The surface note of a button's LED; -1 for buttons without one.
int ledNote(int index)
{
    for (const PanelLed& led : kPanelLeds)
        if (led.button == index)
            return led.note;
    return -1;
}

bool isPreset(int index) { return index >= kFirstPresetButton && index <= kLastPresetButton; }

} // namespace

button::button() = default;

button::~button() { delete tip; }

// The tests run upwards, so each relies on the ones before it. Talkback, dim and mono (22 to 24)
// are caught early; otherwise they would reach the last branch and become pop-ups. There, buttons
// 25 to 28 start on buses 0 to 3.
void button::init(int buttonIndex, MixerWindow* window)
{
    index = buttonIndex;
    mixer = window;
    if (index <= 1) {
        kind = 1;
    } else if (index <= 5 || (index >= kTalkbackButton && index <= kMonoButton)) {
        kind = 2;
    } else if (index <= kLastPresetButton) {
        kind = 3;
        groupFirst = kFirstPresetButton;
        groupLast = kLastPresetButton;
    } else if (index == kStoreButton) {
        kind = 4;
    } else if (index <= 17) {
        kind = 5;
        state = index == kFirstCardButton + mixer->card ? 1 : 0;
    } else if (index <= 21) {
        kind = 3;
        groupFirst = kMainMixSlotButton;
        groupLast = 21;
        state = index == kMainMixSlotButton ? 1 : 0;
    } else {
        kind = 6;
        state = index - kMainBusButton;
    }
}

bool button::in_rect(short x, short y)
{
    // The panel hangs on the right edge of the document: with docWidth 1000, button 7 spans 1000 +
    // 22 - 72 = 950 to 963, both ends included.
    const int16_t left = static_cast<int16_t>(mixer->docWidth + bxy[index][0] - kPanelWidth);
    const int16_t right = static_cast<int16_t>(left + bxy[index][2]);
    const int16_t top = static_cast<int16_t>(bxy[index][1]);
    const int16_t bottom = static_cast<int16_t>(top + bxy[index][3]);
    return x >= left && x <= right && y >= top && y <= bottom;
}

bool button::halfLive()
{
    const int rows = mixer->panelRows();
    return index < kFirstLowerButton ? rows >= 1 : rows >= 2;
}

int button::button_down(short x, short y, bool hitTest)
{
    if (hitTest && !in_rect(x, y))
        return 0;
    MixerWindow& m = *mixer;
    switch (kind) {
    case 1:
        state = state ? 0 : 1;
        if (index == kMuteMasterButton)
            set_mute_state();
        else
            set_solo_state();
        // Every gain again, under the new master state.
        for (int s = 0; s < kChannelStrips; s++) {
            slider& strip = m.sliders[s];
            strip.draw_mute();
            strip.draw_solo();
            for (int b = 0; b < kBuses; b++)
                strip.set_volume(b, true);
        }
        m.matrix->UpdateMatrix();
        break;
    case 2:
        state = state ? 0 : 1;
        set_button(state);
        if (index >= kTalkbackButton && index <= kMonoButton)
            m.UpdateOutputBus(m.GetBusIndex(kMainBusButton));
        if (index == kTalkbackButton)
            for (int cue = kCue1Button; cue <= kCue3Button; cue++)
                m.UpdateOutputBus(m.GetBusIndex(cue));
        break;
    case 3:
        if (isPreset(index)) {
            set_preset();
        } else {
            // Slots 0 to 3 pair buttons 18 to 21 with the pop-ups 25 to 28. A cue pop-up may hold
            // kNoBus, hence the range test before the bus is updated.
            const int slot = index - kMainMixSlotButton;
            m.monitorSlot = slot;
            const int bus = m.GetBusIndex(kMainBusButton + slot);
            if (bus >= 0 && bus < kNoBus)
                m.UpdateOutputBus(bus);
        }
        set_radio_button();
        break;
    case 4:
        state = 1;
        set_button(1);
        // A second press leaves store mode again. The preset lights are cleared and the current
        // one is then drawn lit, though its stored state stays 0. Presets count from 1, so preset
        // 3 is button 8.
        m.storeMode = m.storeMode ? 0 : 1;
        for (int n = kFirstPresetButton; n <= kLastPresetButton; n++) {
            m.buttons[n].state = 0;
            m.buttons[n].set_button(0);
        }
        if (m.currentPreset >= 1 && m.currentPreset <= 8)
            m.buttons[kFirstPresetButton - 1 + m.currentPreset].set_button(1);
        break;
    case 5: {
        const int c = index - kFirstCardButton;
        if (c < m.numCards && c != m.card)
            SetCard(m.card, c);
        break;
    }
    case 6:
        popup(x, y);
        break;
    default:
        break;
    }
    // The row switches were toggled above as kind 2; here the new state reaches the window.
    switch (index) {
    case 2: m.showInputs = state != 0; return kRowsChanged;
    case 3: m.showPlaybacks = state != 0; return kRowsChanged;
    case 4: m.showOutputs = state != 0; return kRowsChanged;
    case 5: m.submixView = state != 0; return kSubmixViewChanged;
    default: return 0;
    }
}

// Buses whose left output strip is hidden are left out, so an item's number is not its bus and
// values translates it. With just buses 0 and 2 shown, item 2 gives values[1], which is bus 2. The
// extra array place is for NONE, which the main pop-up does not offer. A result outside 1 to count
// changes nothing.
void button::popup(short x, short y)
{
    MixerWindow& m = *mixer;
    char names[kBuses + 1][80];
    const char* texts[kBuses + 1];
    bool marked[kBuses + 1];
    int values[kBuses + 1];
    int count = 0;
    for (int bus = 0; bus < kBuses; bus++) {
        if (!m.sliders[kFirstOutputStrip + 2 * bus].shown)
            continue;
        m.sliders[0].get_bus_text(static_cast<unsigned char>(bus), names[count]);
        texts[count] = names[count];
        marked[count] = bus == state;
        values[count] = bus;
        count++;
    }
    if (index != kMainBusButton) {
        texts[count] = "NONE";
        marked[count] = state == kNoBus;
        values[count] = kNoBus;
        count++;
    }
    const int item = m.PopupMenu(count, texts, marked, m.docWidth + bxy[index][0] - kPanelWidth - x,
                                 bxy[index][1] - y);
    if (item < 1 || item > count)
        return;
    state = values[item - 1];
    set_button(state);
    m.UpdateAll();
}

void button::button_up()
{
    if (kind == 4 && state) {
        state = 0;
        set_button(0);
    }
}

void button::set_radio_button()
{
    for (int n = groupFirst; n <= groupLast; n++) {
        if (n == index)
            continue;
        mixer->buttons[n].state = 0;
        mixer->buttons[n].set_button(0);
    }
    state = 1;
    set_button(1);
}

// Returns the window's own storage, not a copy, so writing through it renames the preset.
char* button::presetName(bool fillEmpty)
{
    char* name = mixer->presetNames[index - kFirstPresetButton];
    if (fillEmpty && !name[0])
        std::snprintf(name, kNameSize, "Preset %d", index - kFirstPresetButton + 1);
    return name;
}

void button::storePresetName()
{
    // The key counts from 0 but the default name from 1: button 8 is stored under "Preset 2" plus
    // the card name and called "Preset 3". Changing the key would orphan the names already stored.
    char key[kNameSize];
    std::snprintf(key, sizeof key, "Preset %d (%s)", index - kFirstPresetButton, mixer->hardware.cardName);
    WriteReg(key, presetName(false));
}

void button::set_preset()
{
    MixerWindow& m = *mixer;
    const int p = index - kFirstPresetButton + 1;
    m.modified = 0;
    // Storing to another preset takes the current name along. This must happen before
    // currentPreset moves to p, or the source of the copy would be lost.
    if (m.storeMode && m.currentPreset >= 1 && m.currentPreset <= 8 && m.currentPreset != p) {
        std::memcpy(m.presetNames[p - 1], m.presetNames[m.currentPreset - 1], kNameSize);
        storePresetName();
        if (tip)
            tip->UpdateText(presetName(false));
    }
    m.currentPreset = p;
    if (m.storeMode) {
        m.storeMode = 0;
        m.SaveFile(p);
        m.SetWindowTitle();
    } else {
        m.OpenFile(p, false);
    }
}

void button::rbutton_down(short x, short y)
{
    if (!isPreset(index) || !in_rect(x, y))
        return;
    char* name = presetName(true);
    mixer->Dialog(kEditNameDialog, name);
    // The dialog works on the stored name itself; if it was left empty, this puts the default back
    // before the tag and the registry get it.
    presetName(true);
    if (tip)
        tip->UpdateText(name);
    storePresetName();
    mixer->SetWindowTitle();
}

void button::set_button(int drawn)
{
    MixerWindow& m = *mixer;
    if (halfLive()) {
        const int x = bxy[index][0];
        const int y = bxy[index][1];
        const int w = bxy[index][2];
        const int h = bxy[index][3];
        const int left = m.docWidth - kPanelWidth + x;
        // Pop-ups come first because drawn is a bus number for them, and buses 1 and 2 would
        // otherwise be taken for picture frames.
        if (kind == 6) {
            m.CopyBitMap(left, y, w, h, x, y - kLowerPanelTop, kLowerPanel);
            char text[80];
            m.sliders[0].get_bus_text(static_cast<unsigned char>(drawn), text);
            m.DrawText(text, left, y, w, h, kWhite, true);
        } else if (drawn == 1) {
            m.CopyBitMap(left, y, w, h, 0, 0, b_bmp[index]);
        } else if (drawn == 2) {
            m.CopyBitMap(left, y, w, h, 0, h, b_bmp[index]);
        } else if (index < kFirstLowerButton) {
            m.CopyBitMap(left, y, w, h, x, y, kUpperPanel);
        } else {
            m.CopyBitMap(left, y, w, h, x, y - kLowerPanelTop, kLowerPanel);
        }
    }
    // The LED is sent even when this half of the panel is not drawn. It gets state, so a master
    // that is on with no strip muted draws frame 2 but sends 1.
    const int note = ledNote(index);
    if (note >= 0)
        m.button_led(note, state);
}

void button::set_mute_state()
{
    bool muteMaster = false, soloMaster = false, anyMuted = false, anySoloed = false;
    mixer->sliders[0].get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    set_button(!muteMaster ? 0 : anyMuted ? 1 : 2);
}

void button::set_solo_state()
{
    bool muteMaster = false, soloMaster = false, anyMuted = false, anySoloed = false;
    mixer->sliders[0].get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    set_button(!soloMaster ? 0 : anySoloed ? 1 : 2);
}

void button::paint()
{
    MixerWindow& m = *mixer;
    switch (index) {
    case 2: state = m.showInputs; break;
    case 3: state = m.showPlaybacks; break;
    case 4: state = m.showOutputs; break;
    case 5: state = m.submixView; break;
    default: break;
    }
    if (isPreset(index)) {
        // Tags stay while the panel stays where it is, so one on show stays.
        if (tip && m.docWidth != tipWidth) {
            delete tip;
            tip = nullptr;
        }
        if (!tip) {
            tip = new CTip(&m, m.docWidth + bxy[index][0] - kPanelWidth, bxy[index][1], bxy[index][2], bxy[index][3],
                           presetName(true));
            tipWidth = m.docWidth;
        }
        state = index - kFirstPresetButton + 1 == m.currentPreset ? 1 : 0;
    }
    // The masters' stored state is just on or off; these calls work out which of the three looks
    // applies.
    if (index == kMuteMasterButton)
        set_mute_state();
    else if (index == kSoloMasterButton)
        set_solo_state();
    else
        set_button(state);
}
