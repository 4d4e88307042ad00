/*
 * Moves a strip's fader and pan, switches it between buses and handles its selection. Position and
 * pan are kept per bus, and bus picks the entry that the knobs show. A fader move passes from
 * move_slider1 through the float form to the integer form, which redraws the knob and, with apply
 * set, calls set_volume; the motor fader follows last. init must run before the other methods,
 * since they reach the window and partner strips through mixer.
 */
#include "mixer/core/slider.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"

namespace {

// Vertical offsets are in pixels from the strip's top; the two backgrounds are picture numbers.
struct StripGeometry {
    int16_t height, meterTop, trackY, valueY, nameY, evenBackground, oddBackground;
};
constexpr StripGeometry kChannelGeometry{253, 59, 53, 207, 224, 0, 35};
constexpr StripGeometry kOutputGeometry{208, 27, 21, 175, 192, 4, 36};

} // namespace

slider::slider()
{
    pos[kPseudoBus] = static_cast<int16_t>(ndb);
    pan[kPseudoBus] = kPanCentre;
}

void slider::init(int stripIndex, int stripKind, MixerWindow* window)
{
    index = stripIndex;
    kind = static_cast<int16_t>(stripKind);
    mixer = window;
    const StripGeometry& g = kind == 2 ? kOutputGeometry : kChannelGeometry;
    height = g.height;
    meterTop = g.meterTop;
    trackY = g.trackY;
    valueY = g.valueY;
    nameY = g.nameY;
    background = (index & 1) ? g.oddBackground : g.evenBackground;
}

slider& slider::partner() { return mixer->sliders[index ^ 1]; }

void slider::move_slider1(short position, bool apply)
{
    if (position < 0)
        position = 0;
    if (position > kFaderTop)
        position = kFaderTop;
    const double p = position / double(kFaderTop);
    move_slider1_float(p, apply);
    if (apply)
        posNorm[bus] = p;
}

// pos keeps the nearest whole step, while posNorm keeps the unrounded value. move_fader sends
// posNorm, so it has to come after the store.
void slider::move_slider1_float(double p, bool apply)
{
    if (p < 0.0)
        p = 0.0;
    if (p > 1.0)
        p = 1.0;
    move_slider1_int(static_cast<short>(Truncate(p * kFaderTop + 0.5)), apply);
    posNorm[bus] = p;
    move_fader();
}

void slider::move_slider1_int(short position, bool apply)
{
    // Draw before storing: the knob is erased at the position still held in pos.
    draw_fader_knob(pos[bus], position);
    pos[bus] = position;
    if (apply)
        set_volume(bus, false);
}

void slider::move_slider2(short newPan, bool apply)
{
    if (newPan < 0)
        newPan = 0;
    if (newPan > kPanRight)
        newPan = kPanRight;
    draw_pan_knob(pan[bus], newPan);
    pan[bus] = newPan;
    if (apply)
        set_volume(bus, false);
    mixer->vpot_led(index, pan[bus]);
}

void slider::move_fader() { mixer->move_fader(index, posNorm[bus]); }

void slider::vpot(int delta)
{
    move_slider2(static_cast<short>(pan[bus] + delta), true);
    draw_volume(false);
    // With the option key the partner mirrors this strip, using the pan after clamping: 100 here
    // becomes kPanRight - 100 there.
    if (GetKey(kOptionKey)) {
        partner().move_slider2(static_cast<short>(kPanRight - pan[bus]), true);
        partner().draw_volume(false);
    }
}

void slider::update_controller()
{
    draw_volume(showVolume != 0);
    move_fader();
    mixer->vpot_led(index, kind == 2 ? kPanCentre : pan[bus]);
    mixer->led(index, 16, muteState);
    mixer->led(index, 8, soloState);
    mixer->led(index, 24, (flags & kSelectedFlag) ? 1 : 0);
}

void slider::button_up()
{
    rightDrag = 0;
    draggingFader = 0;
    draggingPan = 0;
}

void slider::set_bus(char b)
{
    if (!shown)
        return;
    if (kind == 0 && (index == mixer->monitor.talkbackInput || index == mixer->monitor.listenbackInput))
        b = kPseudoBus;
    const uint8_t old = bus;
    bus = static_cast<uint8_t>(b);
    // The knobs travel from the old bus's settings to the new one's.
    const short ownPosition = pos[bus];
    const short ownPan = pan[bus];
    // The new bus briefly holds the old bus's values, because the move methods erase the knob
    // where pos and pan say it is. If the old position is 800 and the new one 400, the knob is
    // erased at 800, drawn at 400, and pos ends at 400 again.
    pos[bus] = pos[old];
    pan[bus] = pan[old];
    draw_bus();
    move_slider1(ownPosition, false);
    draw_volume(true);
    move_slider2(ownPan, false);
}

void slider::set_submix_bus(char b)
{
    for (int s = 0; s < kChannelStrips; s++)
        mixer->sliders[s].set_bus(b);
    // Set before the outputs are painted, since greyed_out compares against it.
    mixer->submixBus = static_cast<int8_t>(b);
    for (int s = kFirstOutputStrip; s < kStrips; s++)
        mixer->sliders[s].paint();
}

void slider::set_select()
{
    const bool option = GetKey(kOptionKey);
    if (GetKey(kControlKey) && mixer->hardware.cardType != k4810 && index >= kFirstOutputStrip && index <= 77) {
        flags ^= kRecordFlag;
        draw_text();
        mixer->hardware.RecordOutput(index - kFirstOutputStrip, (flags & kRecordFlag) ? 1 : 0);
        if (option) {
            slider& other = partner();
            other.flags ^= kRecordFlag;
            other.draw_text();
            mixer->hardware.RecordOutput(other.index - kFirstOutputStrip, (other.flags & kRecordFlag) ? 1 : 0);
        }
        return;
    }
    // Just a new selection changes selectedStrip and the menus; deselecting leaves both alone.
    // selectedStrip is set first because copy_menu tests it. The option key toggles the partner's
    // own flag, so a pair that differed before still differs afterwards.
    if (!(flags & kSelectedFlag)) {
        flags |= kSelectedFlag;
        mixer->selectedStrip = index;
        copy_menu();
        paste_menu(true);
    } else {
        flags &= ~kSelectedFlag;
    }
    draw_text();
    if (option) {
        partner().flags ^= kSelectedFlag;
        partner().draw_text();
    }
    // Selected strips of the row take the snapshot that group moves scale from.
    int first = 0, end = 0;
    begin_end(index, first, end);
    for (int s = first; s < end; s++) {
        slider& strip = mixer->sliders[s];
        if (strip.flags & kSelectedFlag)
            strip.gain[strip.bus] = Log2Lin(strip.posNorm[strip.bus]);
    }
}
