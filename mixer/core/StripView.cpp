// How a strip draws itself: its place, pictures, knobs, buttons and texts,
// its names and the edit-menu items that name it.
#include "mixer/core/slider.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/core/MixerPictures.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/CTip.h"
#include "mixer/shell/main.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kStripWidth = 36;
constexpr int kBusFieldY = 239;
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kGreen = 0x00FF40;
constexpr int kMenuTextSize = 256;

// Pictures of output strips that submix view greys out, and their grey forms.
struct GreyForm {
    int picture, grey;
};
constexpr GreyForm kGreyForms[] = {{kLitMeter, 44},    {kFaderKnob, 42},     {kPanKnob, 43},
                                   {kOutputEven, 46},  {kOverField, 48},     {kPeakMarker, 45},
                                   {kOutputOdd, 47},   {kBankValueField, 50}};

bool surfaceConnected() { return midiHub && midiHub->connected; }

} // namespace

slider::~slider() { delete tip; }

// The help tag is built for fixed coordinates and a fixed text, so it is made afresh each time the
// strip is placed. The fields are set first because get_bus_text2 builds a default name from
// rowPosition. A strip that is not shown ends up with no tag.
void slider::set_offset(short newX, short newY, bool isShown, int position, int matrix, bool isDisabled)
{
    x = newX;
    y = newY;
    shown = isShown ? 1 : 0;
    rowPosition = position;
    matrixIndex = matrix;
    disabled = isDisabled ? 1 : 0;
    delete tip;
    tip = nullptr;
    if (shown) {
        char name[kNameSize];
        get_bus_text2(name);
        tip = new CTip(mixer, x + 2, y + nameY, 32, 12, name);
    }
}

// Tests a document point against a rectangle given relative to the strip. Both edges count, so dx
// 3 with w 13 accepts the offsets 3 to 16.
bool slider::in_rect(short dx, short dy, short w, short h, short px, short py)
{
    const int ox = px - x;
    const int oy = py - y;
    return dx <= ox && ox <= dx + w && dy <= oy && oy <= dy + h;
}

// Two neighbouring output strips share a bus, and the integer division gives both the same number:
// offsets 6 and 7 from kFirstOutputStrip yield bus 3. In submix view the pairs of other buses are
// grey.
bool slider::greyed_out()
{
    return kind == 2 && mixer->submixView && (index - kFirstOutputStrip) / 2 != mixer->submixBus;
}

namespace {
bool rowShown(const MixerWindow& m, int kind)
{
    return kind == 0 ? m.showInputs : kind == 1 ? m.showPlaybacks : m.showOutputs;
}
} // namespace

// The target is relative to the strip. A disabled strip passes the test even when it is not shown,
// because paint draws the cover through here. Pictures missing from kGreyForms are drawn unchanged
// on a greyed-out strip.
void slider::bit_blit(short dx, short dy, short w, short h, int picture, short sx, short sy)
{
    if (!rowShown(*mixer, kind) || !(shown || disabled))
        return;
    if (greyed_out())
        for (const GreyForm& form : kGreyForms)
            if (form.picture == picture) {
                picture = form.grey;
                break;
            }
    mixer->CopyBitMap(x + dx, y + dy, w, h, sx, sy, picture);
}

void slider::DrawText(const char* text, int tx, int ty, int w, int h, unsigned colour, bool truncate)
{
    if (rowShown(*mixer, kind) && shown)
        mixer->DrawText(text, tx, ty, w, h, colour, truncate);
}

void slider::paint()
{
    if (disabled) {
        // One cover over the pair, drawn by its even strip.
        if (!(index & 1))
            bit_blit(0, 0, 2 * kStripWidth, height, kDisabledCover, 0, 0);
        return;
    }
    if (!shown)
        return;
    bit_blit(0, 0, kStripWidth, height, background, 0, 0);
    // With apply false the knob is redrawn where it stands and set_volume is not called. The
    // background covers the whole strip, so it has to be down already.
    move_slider1(pos[bus], false);
    if (kind != 2) {
        move_slider2(pan[bus], false);
        draw_bus();
        draw_mute();
        draw_solo();
    }
    draw_volume(true);
    draw_text();
    meterRedraw = 1;
}

// Eight steps of position move the knob one pixel up. On a channel strip, where trackY is 53,
// position 0 puts its top at 190 and position 800 at 90. The old place is restored from the same
// spot of the background first; in the other order a short move would wipe part of the new knob.
void slider::draw_fader_knob(short from, short to)
{
    const short oldTop = static_cast<short>(trackY + 137 - from / 8);
    bit_blit(4, oldTop, 13, 12, background, 4, oldTop);
    bit_blit(4, static_cast<short>(trackY + 137 - to / 8), 13, 12, kFaderKnob, 0, 0);
}

void slider::draw_pan_knob(short from, short to)
{
    const short oldLeft = static_cast<short>(from / 8 + 3);
    bit_blit(oldLeft, 19, 2, 13, background, oldLeft, 19);
    bit_blit(static_cast<short>(to / 8 + 3), 19, 2, 13, kPanKnob, 0, 0);
}

void slider::draw_mute_button()
{
    if (muteState == 1)
        bit_blit(3, 3, 13, 13, kMuteButton, 0, 0);
    else if (muteState == 2)
        bit_blit(3, 3, 13, 13, kMuteButton, 0, 13);
    else
        bit_blit(3, 3, 13, 13, kChannelEven, 3, 3);
}

void slider::draw_solo_button()
{
    if (!(flags & kSoloFlag))
        bit_blit(20, 3, 13, 13, kChannelEven, 20, 3);
    else
        bit_blit(20, 3, 13, 13, kSoloButton, 0, soloState == 1 ? 0 : 13);
}

// Shows the level or the pan in one field and keeps the choice in showVolume, so that
// update_controller can repeat it. A hidden strip returns before that and keeps its earlier
// choice.
void slider::draw_volume(bool volume)
{
    if (!shown)
        return;
    showVolume = volume ? 1 : 0;
    unsigned colour = kGreen;
    if (marker != 0 && surfaceConnected()) {
        bit_blit(3, valueY, 29, 12, kBankValueField, 0, 0);
        colour = kBlack;
    } else {
        bit_blit(3, valueY, 29, 12, background, 3, valueY);
    }
    if (volume)
        PosToLog(pos[bus], valueText, kind);
    else
        PanToText(pan[bus], valueText);
    DrawText(valueText, x + 3, y + valueY, 29, 12, colour, false);
    mixer->draw_volume(index);
}

void slider::draw_bus()
{
    char text[kNameSize];
    if (bus == kPseudoBus && kind == 0 && index == mixer->monitor.talkbackInput)
        std::snprintf(text, sizeof text, "Talk");
    else if (bus == kPseudoBus && kind == 0 && index == mixer->monitor.listenbackInput)
        std::snprintf(text, sizeof text, "Listen");
    else
        get_bus_text(bus, text);
    bit_blit(1, kBusFieldY, 34, 12, background, 2, kBusFieldY);
    const int left = (bus == 4 || bus == 5) ? x + 2 : x + 1;
    DrawText(text, left, y + kBusFieldY, 32, 11, bus == kPseudoBus ? kRed : kWhite, true);
}

void slider::draw_text()
{
    // Strips other than outputs cannot keep the record flag: drawing the name clears it before the
    // picture is chosen.
    if (kind != 2)
        flags &= ~kRecordFlag;
    const bool selected = flags & kSelectedFlag;
    const bool record = flags & kRecordFlag;
    if (selected && record)
        bit_blit(2, nameY, 32, 12, kSelectedRecordName, 0, 0);
    else if (selected)
        bit_blit(2, nameY, 32, 12, kSelectedName, 0, 0);
    else if (record)
        bit_blit(2, nameY, 32, 12, kRecordName, 0, 0);
    else
        bit_blit(2, nameY, 32, 12, background, 2, nameY);
    char name[kNameSize];
    get_bus_text2(name);
    DrawText(name, x + 4, y + nameY, 30, 11, kBlack, true);
    mixer->led(index, 24, selected ? 1 : 0);
}

// Writes up to kNameSize bytes, so out must hold that many. The strip's own name wins over the
// default, which counts rows from 1.
void slider::get_bus_text2(char* out)
{
    // A name from a mix file need not end within its cell.
    const char* own = mixer->stripNames[index];
    if (own[0]) {
        std::snprintf(out, kNameSize, "%.*s", kNameSize - 1, own);
    } else if (kind == 0) {
        if (mixer->hardware.cardType == kZef && rowPosition == 4)
            std::snprintf(out, kNameSize, "Mic");
        else
            std::snprintf(out, kNameSize, "In %d", rowPosition + 1);
    } else if (kind == 1) {
        std::snprintf(out, kNameSize, "Out %d", rowPosition + 1);
    } else {
        std::snprintf(out, kNameSize, "%s", mixer->GetBusText2(index - kFirstOutputStrip));
    }
}

// Names a bus after its two output strips and uses nothing of this strip but the mixer pointer, so
// any strip can be asked. If just one of the two has a name, both parts still appear: a left strip
// named Drums gives "Drums+" followed by the right strip's default name.
void slider::get_bus_text(unsigned char b, char* out)
{
    if (b > kBuses - 1) {
        std::snprintf(out, kNameSize, "NONE");
        return;
    }
    slider& left = mixer->sliders[kFirstOutputStrip + 2 * b];
    slider& right = mixer->sliders[kFirstOutputStrip + 2 * b + 1];
    if (!mixer->stripNames[left.index][0] && !mixer->stripNames[right.index][0]) {
        std::snprintf(out, kNameSize, "%s", mixer->GetBusText(b));
        return;
    }
    char leftName[kNameSize];
    char rightName[kNameSize];
    left.get_bus_text2(leftName);
    right.get_bus_text2(rightName);
    // Two long names are cut to the caller's 80 characters.
    char joined[2 * kNameSize];
    std::snprintf(joined, sizeof joined, "%s+%s", leftName, rightName);
    std::snprintf(out, kNameSize, "%.79s", joined);
}

// The texts name this strip, while the range and channel tests look at selectedStrip; set_select
// stores its index there before the call.
void slider::copy_menu()
{
    MixerWindow& m = *mixer;
    if (m.selectedStrip < 0 || m.selectedStrip >= kStrips)
        return;
    char name[kNameSize];
    get_bus_text2(name);
    char text[kMenuTextSize];
    std::snprintf(text, sizeof text, "Copy %s", name);
    m.ModifyMenu('copy', true, text);
    std::snprintf(text, sizeof text, "Delete %s", name);
    m.ModifyMenu('dele', true, text);
    if (m.selectedStrip >= kChannelStrips)
        return;
    // Clearing the low bit finds the even strip of the pair: rowPosition 5 gives p 4 and the text
    // 5+6.
    const int p = rowPosition & ~1;
    char busName[kNameSize];
    get_bus_text(bus, busName);
    // The pseudo bus has no cross-points to look at.
    const int crossPoint = (2 * bus + 1) * 52 + (index | 1);
    // With 52 entries per output, bus 2 and strip 6 select 5 * 52 + 7 = 267, the odd output and
    // the odd strip. A negative gain there makes the item offer Off. Testing bus first keeps the
    // pseudo bus from indexing the matrix.
    const bool inverted = bus < kBuses && m.hardware.gainMatrix[crossPoint] < 0;
    std::snprintf(text, sizeof text, "MS Processing %s %d+%d to %s %s", kind == 0 ? "In" : "Out", p + 1, p + 2,
                  busName, inverted ? "Off" : "On");
    m.ModifyMenu('mspr', true, text);
}

// Pasting is offered when the caller allows it, the strips differ and both or neither are outputs;
// pasteTarget changes just in that case. Without a valid copySource the menu item stays as it was.
void slider::paste_menu(bool enable)
{
    MixerWindow& m = *mixer;
    if (m.copySource < 0 || m.copySource >= kStrips)
        return;
    char source[kNameSize];
    m.sliders[m.copySource].get_bus_text2(source);
    const bool sameKind = (m.copySource >= kFirstOutputStrip) == (index >= kFirstOutputStrip);
    char text[kMenuTextSize];
    if (enable && index != m.copySource && sameKind) {
        char name[kNameSize];
        get_bus_text2(name);
        std::snprintf(text, sizeof text, "Paste %s to %s", source, name);
        m.ModifyMenu('past', true, text);
        m.pasteTarget = index;
    } else {
        std::snprintf(text, sizeof text, "Paste %s to %s", source, "");
        m.ModifyMenu('past', false, text);
    }
}
