// A Mackie Control Universal surface on the mixer of the active card: a bank
// of 8 consecutive strips lies on the surface's 8 channels; its faders,
// V-Pots and buttons move those strips, press panel buttons and move the
// bank; fader positions, rings, LEDs, names and values go back to it.
#include "deviceif/StatusWords.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <algorithm>

namespace {

// One past the last strip, so a test such as s < kChannelStrips rejects it together with the
// outputs.
constexpr int kNoStrip = 80;
constexpr int kBankSize = 8;
constexpr int kInputStrips = 26;

// Surface notes
constexpr int kRecBase = 0;
constexpr int kSoloBase = 8;
constexpr int kMuteBase = 16;
constexpr int kSelectBase = 24;
constexpr int kVPotPushBase = 32;
constexpr int kShiftNote = 45;
constexpr int kFirstFunctionNote = 54;
constexpr int kFirstViewNote = 62;

bool hubConnected() { return midiHub && midiHub->connected; }

// A fader's 10-bit value 0..1023 from a pitch bend's data bytes.
double faderValue(unsigned data1, unsigned data2) { return ((data2 & 0x7F) * 8 + (data1 >> 4 & 7)) / 1023.0; }

unsigned message(unsigned status, unsigned data1, unsigned data2)
{
    // The data bytes are cut to 7 bits, since a set top bit would read as a status byte.
    return status | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16;
}

// Feedback goes out only from the window of the active card.
bool active(const MixerWindow& w) { return midiHub && w.card == gCard; }

// The strip lies in the bank and carries its mark.
bool inBank(MixerWindow& w, int strip)
{
    if (strip < 0 || strip >= kStrips || w.sliders[strip].marker < 1 || w.sliders[strip].marker > kBankSize)
        return false;
    // With fewer than 8 strips left, the second GetIndex gives kNoStrip and the upper bound stays
    // open.
    return strip >= w.GetIndex(w.monitor.bankOffset) && strip <= w.GetIndex(w.monitor.bankOffset + kBankSize - 1);
}

} // namespace

// Counts only strips that are shown and enabled, so n is a place among those and not a strip
// number: with just strips 0 and 1 hidden, n = 0 gives 2. A negative n or one past the end gives
// kNoStrip.
int MixerWindow::GetIndex(int n)
{
    int count = 0;
    for (int s = 0; s < kStrips; ++s)
        if (sliders[s].shown && !sliders[s].disabled && count++ == n)
            return s;
    return kNoStrip;
}

int MixerWindow::NumInputs()
{
    int count = 0;
    for (int s = 0; s < kInputStrips; ++s)
        count += sliders[s].shown && !sliders[s].disabled;
    return count;
}

// Highest bank offset, taken from the card type and speed mode rather than from the strips shown,
// so the last channels of a bank can still be without a strip. Card type 3 at speed mode 0 with
// both status bits clear gives 36 + 4 + 8 = 48 strips, so offset 40.
int MixerWindow::MaxIndex()
{
    const bool single = hardware.speedMode == 0;
    int strips = 0;
    switch (hardware.cardType) {
    case 0:
        strips = single ? 80 : 44;
        break;
    case 2:
        strips = single ? 78 : 42;
        break;
    case 3:
        strips = single ? 36 : hardware.speedMode == 1 ? 24 : 12;
        if (!(hardware.statusHigh & StatusWord::boxDisconnected))
            strips += 4;
        if (!(hardware.statusHigh & StatusWord::upperOutputsAbsent))
            strips += 8;
        break;
    case 4:
        strips = 23;
        break;
    default:
        strips = single ? 56 : 44;
        break;
    }
    return strips - kBankSize;
}

void MixerWindow::SetMarker()
{
    if (monitor.bankOffset > MaxIndex())
        monitor.bankOffset = MaxIndex();
    // All marks are cleared first, or strips that left the bank would keep theirs. Marks run from
    // 1 to 8; 0 means outside the bank.
    for (slider& s : sliders)
        s.marker = 0;
    for (int k = 0; k < kBankSize; ++k) {
        const int s = GetIndex(monitor.bankOffset + k);
        if (s != kNoStrip)
            sliders[s].marker = k + 1;
    }
}

void MixerWindow::Activate(bool active)
{
    if (midiHub) {
        if (active && !midiHub->connected && EnableMidi) {
            midiHub->start();
            // start has reset the repeat caches, so this sends the bank's state in full.
            init_controller();
        } else if (!active && midiHub->connected && DeactivateMidi) {
            midiHub->stop();
        }
    }
    UpdateMidiMarker();
}

void MixerWindow::UpdateMidiMarker()
{
    for (int k = 0; k < kBankSize; ++k) {
        const int s = GetIndex(monitor.bankOffset + k);
        if (s != kNoStrip)
            sliders[s].draw_volume(sliders[s].showVolume != 0);
    }
}

void MixerWindow::midiCallback(unsigned int word)
{
    // The probe the hub sends came back: the surface's input and output
    // form a loop.
    if ((word | 0x0F) == kLoopProbe && hubConnected()) {
        // The test ignores the channel, as 0x5A7F90 | 0x0F is the probe too. Turning the setting
        // off and storing it keeps ObjectAdded from connecting to the loop again, and after stop
        // the next check returns before the probe is handled as a note.
        EnableMidi = 0;
        CheckMenu();
        WriteReg("Enable MIDI", 0, 0);
        midiHub->stop();
        UpdateMidiMarker();
    }
    if (!hubConnected())
        return;
    const unsigned status = word & 0xFF;
    const unsigned data1 = word >> 8 & 0xFF;
    const unsigned data2 = word >> 16 & 0xFF;
    if (status >= 0xE0 && status <= 0xE7) {
        const double v = faderValue(data1, data2);
        const int s = GetIndex(monitor.bankOffset + int(status - 0xE0));
        if (s != kNoStrip) {
            slider& strip = sliders[s];
            slider& partner = sliders[s ^ 1];
            strip.move_slider1_float(v, true);
            strip.draw_volume(true);
            if (!(strip.flags & kSelectedFlag) && !(partner.flags & kSelectedFlag) &&
                (GetKey(kOptionKey) || LinkFaders)) {
                // A linked move: s ^ 1 pairs an even strip with the odd one after it, 4 with 5. If
                // either of the two is selected, move_sliders is called instead.
                partner.move_slider1_float(v, true);
                partner.draw_volume(true);
            } else {
                strip.move_sliders();
            }
            modified = 1;
        }
    }
    if (status == 0xE8 || (status == 0xB0 && data1 == 7)) {
        // The master value comes with 10 bits as a pitch bend or with 7 bits as controller 7; both
        // are scaled to 0..1.
        const double v = status == 0xE8 ? faderValue(data1, data2) : (data2 & 0x7F) / 127.0;
        const int bus = GetBusIndex(kMainBusButton);
        if (bus <= 13) {
            for (int s : {kFirstOutputStrip + 2 * bus, kFirstOutputStrip + 1 + 2 * bus}) {
                sliders[s].move_slider1_float(v, true);
                sliders[s].draw_volume(true);
            }
            modified = 1;
        }
    }
    if (status == 0xB0 && data1 >= 16 && data1 <= 23) {
        // Bit 6 is the direction and the low four bits are the step count: 0x43 is -3 and calls
        // vpot(-6).
        int delta = int(data2 & 0x0F);
        if (data2 & 0x40)
            delta = -delta;
        const int s = GetIndex(monitor.bankOffset + int(data1) - 16);
        if (s < kChannelStrips) {
            sliders[s].vpot(2 * delta);
            modified = 1;
        }
    }
    if (status == 0x90 && data1 == kShiftNote)
        surfaceShift = data2 == 127;
    // Buttons act on release, which arrives as Note Off or as Note On with velocity 0.
    if (!((status == 0x90 && data2 == 0) || status == 0x80))
        return;

    // A button was released.
    const int note = int(data1);
    // Worked out here but stored only at the end, so the strip actions below still use the old
    // bank.
    int bank = monitor.bankOffset;
    bool bankButton = true;
    switch (note) {
    case 40:
    case 97:
        bank += NumInputs();
        break;
    case 41:
    case 96:
        bank -= NumInputs();
        break;
    case 46:
    case 98:
        bank -= 8;
        break;
    case 47:
    case 99:
        bank += 8;
        break;
    case 48:
    case 91:
        bank -= 1;
        break;
    case 49:
    case 92:
        bank += 1;
        break;
    default:
        bankButton = false;
        break;
    }
    for (const PanelLed& led : kPanelLeds)
        if (note == led.note)
            buttons[led.button].button_down(0, 0, false);
    if (note == kShiftNote)
        surfaceShift = 0;

    const auto bankStrip = [&](int base) { return GetIndex(monitor.bankOffset + note - base); };
    if (note >= kRecBase && note < kRecBase + 8 && submixView) {
        // The modulo folds later positions back onto the first 26: with all strips shown, offset
        // 28 and note 2 give 30 % 26 = 4, so strip 4 and bus 2. kNoStrip / 2 is 40, which the next
        // test rejects.
        const int bus = GetIndex((monitor.bankOffset + note) % kInputStrips) / 2;
        if (bus <= 13)
            sliders[0].set_submix_bus(char(bus));
    }
    if (note >= kFirstFunctionNote && note < kFirstFunctionNote + 8)
        buttons[kFirstPresetButton + note - kFirstFunctionNote].button_down(0, 0, false);
    if (note >= kFirstViewNote && note < kFirstViewNote + 4)
        buttons[kMainMixSlotButton + note - kFirstViewNote].button_down(0, 0, false);
    if (note >= kVPotPushBase && note < kVPotPushBase + 8) {
        const int s = bankStrip(kVPotPushBase);
        if (s < kChannelStrips) {
            sliders[s].move_slider2(kPanCentre, true);
            sliders[s].draw_volume(false);
            modified = 1;
        }
    }
    if (note >= kMuteBase && note < kMuteBase + 8) {
        const int s = bankStrip(kMuteBase);
        if (s < kChannelStrips)
            sliders[s].set_mute();
    }
    if (note >= kSoloBase && note < kSoloBase + 8) {
        const int s = bankStrip(kSoloBase);
        if (s < kChannelStrips)
            sliders[s].set_solo();
    }
    if (note >= kSelectBase && note < kSelectBase + 8) {
        const int s = bankStrip(kSelectBase);
        if (s != kNoStrip && !surfaceShift) {
            sliders[s].set_select();
        } else if (s != kNoStrip) {
            // With shift held, the select button moves the fader to ndb instead, and move_sliders
            // follows as it does after a fader move.
            sliders[s].move_slider1(short(ndb), true);
            sliders[s].draw_volume(true);
            sliders[s].move_sliders();
            modified = 1;
        }
    }

    if (!bankButton)
        return;
    // Eight down from offset 5 gives -3 and ends at 0.
    bank = std::max(std::min(bank, MaxIndex()), 0);
    const int old = monitor.bankOffset;
    monitor.bankOffset = bank;
    // The marks must be renewed before the old bank is redrawn and before init_controller, since
    // inBank reads them.
    SetMarker();
    // The strips that left the bank lose its mark.
    for (int k = 0; k < kBankSize; ++k) {
        const int s = GetIndex(old + k);
        if (s != kNoStrip)
            sliders[s].draw_volume(sliders[s].showVolume != 0);
    }
    init_controller();
}

void MixerWindow::init_controller()
{
    if (!active(*this))
        return;
    for (int k = 0; k < kBankSize; ++k) {
        const int s = GetIndex(monitor.bankOffset + k);
        if (s == kNoStrip)
            continue;
        sliders[s].update_controller();
        if (LCDSupport) {
            midiHub->printxy(k, 1, sliders[s].valueText, true);
            init_display(s);
        } else {
            midiHub->printxy(k, 0, "       ", true);
            midiHub->printxy(k, 1, "       ", true);
        }
    }
    if (!LCDSupport) {
        // Without LCD text, the two-digit display shows where the bank begins, with both numbers
        // counted from 1.
        const int first = GetIndex(monitor.bankOffset);
        if (first != kNoStrip)
            midiHub->set_display(sliders[first].kind + 1, sliders[first].rowPosition + 1);
    }
    for (const PanelLed& led : kPanelLeds)
        button_led(led.note, buttons[led.button].state);
}

void MixerWindow::init_display(int strip)
{
    if (!LCDSupport || !active(*this) || !inBank(*this, strip))
        return;
    char name[kNameSize];
    sliders[strip].get_bus_text2(name);
    midiHub->printxy(sliders[strip].marker - 1, 0, name, true);
}

void MixerWindow::draw_volume(int strip)
{
    // Not forced, so a text equal to the one last queued for the cell is not queued again.
    if (LCDSupport && active(*this) && inBank(*this, strip))
        midiHub->printxy(sliders[strip].marker - 1, 1, sliders[strip].valueText, false);
}

void MixerWindow::move_fader(int strip, double position)
{
    if (!active(*this))
        return;
    position = std::clamp(position, 0.0, 1.0);
    // Rounds to 0..1023 and splits the value the way faderValue joins it: 0.5 gives 512, sent as
    // data1 0 and data2 64, which is 0x4000E0 for the strip with mark 1.
    const unsigned v = unsigned(position * 1023 + 0.5);
    if (inBank(*this, strip))
        midiHub->send_midi(message(0xE0 + unsigned(sliders[strip].marker) - 1, (v & 7) << 4, v >> 3));
    const int bus = GetBusIndex(kMainBusButton);
    // Only the even output strip of the main bus drives the master fader, although midiCallback
    // moves both; for bus 13 it is strip 52 + 26 = 78. If that strip is in the bank as well, its
    // own fader is sent too.
    if (strip >= kChannelStrips && bus <= 13 && strip == kFirstOutputStrip + 2 * bus) {
        midiHub->send_midi(message(0xE8, (v & 7) << 4, v >> 3));
        midiHub->send_midi(message(0xB0, 7, unsigned(position * 127 + 0.5)));
    }
}

void MixerWindow::vpot_led(int strip, int pan)
{
    if (!active(*this) || !inBank(*this, strip))
        return;
    int ring = 0;
    // Maps the pan onto ring values 1..11: 0 gives 1, 100 gives 5, and 224 gives 12, which the
    // clamp brings to 11. The value 0 is left for a centred pan and for output strips.
    if (pan != kPanCentre && strip < kChannelStrips)
        ring = std::clamp(pan * 11 / 224 + 1, 0, 11);
    // Mark 1 uses controller 48 and mark 8 controller 55, the range that cacheOf keeps in
    // cc48Cache.
    midiHub->send_midi(message(0xB0, unsigned(0x2F + sliders[strip].marker), unsigned(ring)));
}

void MixerWindow::led(int strip, int base, int state)
{
    if (active(*this) && inBank(*this, strip))
        button_led(base + sliders[strip].marker - 1, state);
}

void MixerWindow::button_led(int note, int state)
{
    // State 0 is dark and 1 is lit; other states send velocity 1, which makes the LED blink on a
    // Mackie Control.
    if (active(*this))
        midiHub->send_midi(message(0x90, unsigned(note), state == 0 ? 0x00 : state == 1 ? 0x7F : 0x01));
}
