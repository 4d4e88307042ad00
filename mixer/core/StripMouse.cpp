// A strip's own mouse input: presses and drags on its fader.
#include "mixer/core/slider.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"

namespace {

constexpr int kTrackHeight = 149;
constexpr int kKnobHeight = 12;
constexpr int kKnobCentre = 6;

// Eight positions per pixel: the knob's top at py - offset. Worked out wide and
// clamped before it becomes a 16-bit position, so a far drag cannot wrap.
short trackPosition(int py, int offset, int top)
{
    const int position = (137 - (py - offset - top)) * 8;
    return static_cast<short>(position < 0 ? 0 : position > kFaderTop ? kFaderTop : position);
}

} // namespace

bool slider::linked_press()
{
    const bool pairSelected = (flags & kSelectedFlag) || (partner().flags & kSelectedFlag);
    if (pairSelected)
        return GetKey(kOptionKey);
    return (GetKey(kOptionKey) || LinkFaders) && !rightDrag;
}

void slider::button_down(short px, short py)
{
    if (!shown)
        return;
    if (!in_rect(4, trackY, 13, kTrackHeight, px, py))
        return;
    mixer->modified = 1;
    const bool linked = linked_press();
    if (!rightDrag) {
        flags &= ~kDragSnapshotFlag;
    } else if (!(flags & kDragSnapshotFlag)) {
        flags |= kDragSnapshotFlag;
        for (int b = 0; b < kBuses; b++)
            gain[b] = Log2Lin(posNorm[b]);
    }
    if (GetKey(kControlKey)) {
        move_slider1(static_cast<short>(ndb), true);
        if (linked)
            partner().move_slider1(static_cast<short>(ndb), true);
    } else {
        const int knobTop = trackY + 137 - pos[bus] / 8;
        if (in_rect(4, static_cast<short>(knobTop), 13, kKnobHeight, px, py)) {
            grabOffset = static_cast<short>(py + pos[bus] / 8 - (y + trackY) - 137);
        } else {
            grabOffset = kKnobCentre;
            const short position = trackPosition(py, kKnobCentre, y + trackY);
            move_slider1(position, true);
            if (linked)
                partner().move_slider1(position, true);
        }
        draggingFader = 1;
        grabCoord = py;
        grabValue = pos[bus];
    }
    draw_volume(true);
    if (linked)
        partner().draw_volume(true);
    else
        move_sliders();
}

void slider::mouse_move(short px, short py)
{
    if (!shown || !draggingFader)
        return;
    short position = 0;
    if (GetKey(kShiftKey)) {
        const int fine = grabValue + (grabCoord - py);
        position = static_cast<short>(fine < 0 ? 0 : fine > kFaderTop ? kFaderTop : fine);
        move_slider1(position, true);
    } else {
        position = trackPosition(py, grabOffset, y + trackY);
        move_slider1(position, true);
        grabValue = pos[bus];
        grabCoord = static_cast<short>(trackY + y - grabValue / 8 + 137);
    }
    draw_volume(true);
    if (linked_press()) {
        partner().move_slider1(position, true);
        partner().draw_volume(true);
    } else {
        move_sliders();
    }
}
