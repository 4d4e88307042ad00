// A strip's own mouse input: presses, drags, right presses and the wheel on
// its fader, pan field, mute and solo buttons, name field and bus field, with
// the stereo partner linked or the other selected strips following.
#include "mixer/core/slider.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/CTip.h"

namespace {

// The 137 px the knob can travel plus its own 12 px.
constexpr int kTrackHeight = 149;
constexpr int kKnobHeight = 12;
constexpr int kKnobCentre = 6;
// The pan knob is 2 px wide: a press beside it puts its left pixel under
// the mouse's left neighbour, so the knob covers the mouse.
constexpr int kPanKnobCentre = 1;
constexpr int kPanTop = 19;
constexpr int kPanHeight = 13;
constexpr int kBusFieldY = 239;
constexpr int kGreyedHeight = 208;

short clampPosition(int position) { return static_cast<short>(position < 0 ? 0 : position > kFaderTop ? kFaderTop : position); }

// Eight positions per pixel: the knob's top at py - offset. Worked out wide and
// clamped before it becomes a 16-bit position, so a far drag cannot wrap.
short trackPosition(int py, int offset, int top) { return clampPosition((137 - (py - offset - top)) * 8); }

// Eight pan steps per pixel, the knob's left edge at px - offset; clamped as
// the fader's.
short panPosition(int px, int offset, int left)
{
    // Subtracting 24 takes off the 3 px between the strip's edge and the knob at pan 0. A knob
    // edge at left + 17 gives 17 * 8 - 24 = 112.
    const int pan = (px - offset - left) * 8 - 24;
    return static_cast<short>(pan < 0 ? 0 : pan > kPanRight ? kPanRight : pan);
}

} // namespace

bool slider::pair_selected() { return (flags & kSelectedFlag) || (partner().flags & kSelectedFlag); }

// Tells whether the partner copies this strip's move. Once either of the pair is selected, "Link
// Faders" no longer counts and only the Option key links them. For an unselected pair a right drag
// rules linking out.
bool slider::linked_press()
{
    if (pair_selected())
        return GetKey(kOptionKey);
    return (GetKey(kOptionKey) || LinkFaders) && !rightDrag;
}

bool slider::on_fader(short px, short py) { return in_rect(4, trackY, 13, kTrackHeight, px, py); }

bool slider::on_pan(short px, short py) { return in_rect(3, kPanTop, 30, kPanHeight, px, py); }

// Tests the strip's fields one after another, in strip coordinates. The handlers it calls start
// drags that mouse_move continues.
void slider::button_down(short px, short py)
{
    if (!shown)
        return;
    // A greyed strip reacts only by making its bus the submix: strip 57 selects bus (57 - 52) / 2
    // = 2.
    if (greyed_out()) {
        if (in_rect(0, 0, 36, kGreyedHeight, px, py))
            set_submix_bus(static_cast<char>((index - kFirstOutputStrip) / 2));
        return;
    }
    if (in_rect(2, nameY, 32, 12, px, py))
        set_select();
    if (on_fader(px, py))
        fader_press(px, py);
    // Output strips have no pan, bus field, mute or solo, so they stop here.
    if (kind == 2)
        return;
    // The pseudo bus has a level but no pan.
    if (bus < kBuses && on_pan(px, py))
        pan_press(px);
    if (bus < kBuses && in_rect(2, kBusFieldY, 32, 11, px, py))
        bus_popup(px, py);
    const bool onMute = in_rect(3, 3, 13, 13, px, py);
    const bool onSolo = in_rect(20, 3, 13, 13, px, py);
    if (onMute || onSolo) {
        mixer->modified = 1;
        const bool linked = linked_press();
        if (onMute) {
            set_mute();
            // Each strip flips its own flag, so a pair that differed before the press still
            // differs after it.
            if (linked)
                partner().set_mute();
        } else {
            set_solo();
            if (linked)
                partner().set_solo();
        }
        mixer->matrix->UpdateMatrix();
    }
}

// Sets or grabs the fader, then redraws it and moves either the partner or the other selected
// strips, not both.
void slider::fader_press(short px, short py)
{
    mixer->modified = 1;
    const bool linked = linked_press();
    // A right drag records the linear gains on all 14 buses once. The flag keeps later right
    // presses from recording again until a left press clears it.
    if (!rightDrag) {
        flags &= ~kDragSnapshotFlag;
    } else if (!(flags & kDragSnapshotFlag)) {
        flags |= kDragSnapshotFlag;
        for (int b = 0; b < kBuses; b++)
            gain[b] = Log2Lin(posNorm[b]);
    }
    // A Control press jumps to 0 dB and starts no drag.
    if (GetKey(kControlKey)) {
        move_slider1(static_cast<short>(ndb), true);
        if (linked)
            partner().move_slider1(static_cast<short>(ndb), true);
    } else {
        const int knobTop = trackY + 137 - pos[bus] / 8;
        if (in_rect(4, static_cast<short>(knobTop), 13, kKnobHeight, px, py)) {
            // Distance from the knob's top to the mouse, from 0 to 11, so a grabbed knob does not
            // jump to the pointer.
            grabOffset = static_cast<short>(py + pos[bus] / 8 - (y + trackY) - 137);
        } else {
            // A press beside the knob brings its centre under the mouse, and the drag goes on from
            // there.
            grabOffset = kKnobCentre;
            const short position = trackPosition(py, kKnobCentre, y + trackY);
            move_slider1(position, true);
            if (linked)
                partner().move_slider1(position, true);
        }
        draggingFader = 1;
        grabCoord = py;
        // Read after the move, so a fine drag starts from the position the fader really took.
        grabValue = pos[bus];
    }
    draw_volume(true);
    if (linked)
        partner().draw_volume(true);
    else
        move_sliders();
}

// Works like fader_press, but a linked partner gets the mirrored pan, and other selected strips do
// not follow.
void slider::pan_press(short px)
{
    mixer->modified = 1;
    const bool linked = linked_press();
    if (GetKey(kControlKey)) {
        move_slider2(kPanCentre, true);
        if (linked)
            partner().move_slider2(kPanCentre, true);
    } else {
        const int knobLeft = x + pan[bus] / 8 + 3;
        if (px >= knobLeft && px <= knobLeft + 2) {
            grabOffset = static_cast<short>(px - knobLeft);
        } else {
            grabOffset = kPanKnobCentre;
            const short newPan = panPosition(px, grabOffset, x);
            move_slider2(newPan, true);
            if (linked)
                partner().move_slider2(static_cast<short>(kPanRight - newPan), true);
        }
        draggingPan = 1;
        grabCoord = px;
        grabValue = pan[bus];
    }
    draw_volume(false);
    if (linked)
        partner().draw_volume(false);
}

// Offers the buses whose left output strip is shown, with a mark on those this strip already
// feeds.
void slider::bus_popup(short px, short py)
{
    char names[kBuses][kNameSize];
    const char* texts[kBuses];
    bool marked[kBuses];
    unsigned char buses[kBuses];
    int count = 0;
    for (int b = 0; b < kBuses; b++) {
        if (!mixer->sliders[kFirstOutputStrip + 2 * b].shown)
            continue;
        get_bus_text(static_cast<unsigned char>(b), names[count]);
        texts[count] = names[count];
        marked[count] = pos[b] > 0;
        // Menu items count from 1 over the shown buses only, so this table leads back to the bus
        // number. If bus 1 is hidden, item 2 is bus 2.
        buses[count] = static_cast<unsigned char>(b);
        count++;
    }
    // The menu's place is given relative to the mouse, which puts it on the bus field wherever the
    // press fell.
    const int item = mixer->PopupMenu(count, texts, marked, x + 2 - px, y + kBusFieldY - py);
    // A menu closed without a choice leaves the mix unmodified.
    if (item < 1 || item > count)
        return;
    mixer->modified = 1;
    set_bus(static_cast<char>(buses[item - 1]));
    if (GetKey(kShiftKey | kControlKey) || LinkFaders)
        partner().set_bus(static_cast<char>(bus));
    // In submix view the other strips have to follow to the new bus.
    if (mixer->submixView)
        set_submix_bus(static_cast<char>(bus));
}

// Continues the drag that a press began. Shift makes it eight times finer: 10 px up adds 10
// positions instead of 80.
void slider::mouse_move(short px, short py)
{
    if (!shown)
        return;
    if (draggingFader) {
        short position = 0;
        if (GetKey(kShiftKey)) {
            position = clampPosition(grabValue + (grabCoord - py));
            move_slider1(position, true);
        } else {
            position = trackPosition(py, grabOffset, y + trackY);
            move_slider1(position, true);
            // Each coarse move renews the reference, so Shift pressed in mid-drag counts on from
            // the position reached and not from where the drag began.
            grabValue = pos[bus];
            grabCoord = static_cast<short>(trackY + y - grabValue / 8 + 137);
        }
        draw_volume(true);
        if (linked_press()) {
            // The partner takes the same position, not the same change, so a difference between
            // the two is lost.
            partner().move_slider1(position, true);
            partner().draw_volume(true);
        } else {
            move_sliders();
        }
    }
    if (draggingPan && bus < kBuses) {
        short newPan = 0;
        if (GetKey(kShiftKey)) {
            newPan = static_cast<short>(grabValue + (px - grabCoord));
            move_slider2(newPan, true);
        } else {
            newPan = panPosition(px, grabOffset, x);
            move_slider2(newPan, true);
            grabValue = pan[bus];
            grabCoord = static_cast<short>(x + grabValue / 8 + 3);
        }
        draw_volume(false);
        if (linked_press()) {
            // Mirrored, so that the pair opens and closes evenly around the centre.
            partner().move_slider2(static_cast<short>(kPanRight - newPan), true);
            partner().draw_volume(false);
        }
    }
}

// Here the Control key links the partner, not Option as in a press. For a selected pair "Link
// Faders" is again ignored.
void slider::mouse_wheel(short delta, short px, short py)
{
    if (!shown || disabled)
        return;
    const int step = GetKey(kShiftKey) ? delta : delta * 8;
    const bool linked = pair_selected() ? GetKey(kControlKey) : (GetKey(kControlKey) || LinkFaders);
    if (on_fader(px, py)) {
        mixer->modified = 1;
        // Taken anew at every wheel step and before this strip moves, so the selected strips'
        // recorded gains match their present positions.
        for (slider& s : mixer->sliders)
            if (s.flags & kSelectedFlag)
                s.gain[s.bus] = Log2Lin(s.posNorm[s.bus]);
        move_slider1(clampPosition(pos[bus] + step), true);
        draw_volume(true);
        if (linked) {
            // Reads the position after the move, so the partner gets the value this strip ended
            // on.
            partner().move_slider1(pos[bus], true);
            partner().draw_volume(true);
        } else {
            move_sliders();
        }
    }
    if (kind != 2 && on_pan(px, py)) {
        mixer->modified = 1;
        move_slider2(static_cast<short>(pan[bus] + step), true);
        draw_volume(false);
        if (linked) {
            partner().move_slider2(static_cast<short>(kPanRight - pan[bus]), true);
            partner().draw_volume(false);
        }
    }
}

// On the fader it starts a right drag, on the name field it opens the name editor.
void slider::rbutton_down(short px, short py)
{
    if (!shown)
        return;
    if (on_fader(px, py)) {
        // Has to be set before button_down, because fader_press and linked_press read it. On the
        // pseudo bus the press acts like a left one.
        if (bus < kBuses)
            rightDrag = 1;
        button_down(px, py);
        return;
    }
    if (!in_rect(2, nameY, 32, 12, px, py))
        return;
    char* own = mixer->stripNames[index];
    // An empty name is first filled with the strip's standing text, so the dialog has something to
    // edit.
    if (!own[0])
        get_bus_text2(own);
    mixer->Dialog(kEditNameDialog, own);
    draw_text();
    // The bus fields of the channel strips are redrawn because the renamed output may be the bus
    // they show.
    if (kind == 2)
        for (int s = 0; s < kChannelStrips; s++)
            mixer->sliders[s].draw_bus();
    if (!mixer->matrix->hidden)
        mixer->matrix->DrawXy(index, kLabelPicture);
    char name[kNameSize];
    // Fetched again after the dialog, so the tip gets the edited name.
    get_bus_text2(name);
    if (tip)
        tip->UpdateText(name);
    mixer->init_display(index);
}
