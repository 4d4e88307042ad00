// The strip's side of the gain path: fader and pan laws to cross-point gains,
// and the mute and solo states that the writes obey.
#include "mixer/core/slider.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerWindow.h"

namespace {

constexpr int kMaxGain = 131071;

// Share of each side at the centre, by pan law.
double centreFactor(int panLaw)
{
    // As levels, the centre loss is about 4.5, 3 and 0 dB for laws 1 to 3, and 6 dB otherwise.
    switch (panLaw) {
    case 1: return 0.594603557;
    case 2: return 0.707106781;
    case 3: return 1.0;
    default: return 0.5;
    }
}

} // namespace

// Factor of one output channel's own fader, with a fixed half built in. The 0 dB position returns
// exactly 0.5 without going through the fader law.
double slider::attenuation(int out)
{
    const int p = mixer->sliders[kFirstOutputStrip + out].pos[0];
    if (p == ndb)
        return 0.5;
    return Log2Lin(p / double(kFaderTop)) * 0.5;
}

// The inverse, 2.0 for an output at 0 dB. A closed output yields 0 instead of a division by zero.
double slider::_attenuation(int out)
{
    const double a = attenuation(out);
    return a == 0.0 ? 0.0 : 1.0 / a;
}

double slider::get_talkback_volume(int row) { return attenuation(row) * PosToInt(pos[bus]); }

// Drops the phase bit, leaving the size of the stored gain.
int slider::get_volume(int crossPoint) { return mixer->hardware.gainMatrix[crossPoint] & 0x7FFFFFFF; }

// With keep the stored gains are sent again, which is how mute and solo changes reach the hardware
// without touching the levels; without it they are worked out anew from fader, pan and output
// fader.
void slider::set_volume(int b, bool keep)
{
    MixerWindow& m = *mixer;
    if (b > kBuses - 1) {
        // The pseudo bus: its level enters through the monitoring rules, so
        // only the buses that talkback or listenback feed are re-sent.
        const bool talkback = m.GetBusIndex(kTalkbackButton) != 0;
        if (index == m.monitor.talkbackInput && talkback) {
            m.UpdateOutputBus(m.GetBusIndex(kCue1Button));
            m.UpdateOutputBus(m.GetBusIndex(kCue2Button));
            m.UpdateOutputBus(m.GetBusIndex(kCue3Button));
        }
        if (index == m.monitor.listenbackInput && talkback)
            m.UpdateOutputBus(m.GetBusIndex(kMainBusButton));
        return;
    }
    // An output fader is a factor in the gains of its stereo bus, so moving it redoes all 52
    // channel strips there. Strip 55 gives bus (55 - 52) / 2 = 1.
    if (index > kChannelStrips - 1) {
        if (m.writeMode == kWriteNone)
            return;
        for (int s = 0; s < kChannelStrips; s++)
            m.sliders[s].set_volume((index - kFirstOutputStrip) / 2, keep);
        return;
    }

    // Each bus has 104 cross-points, 52 for its left output and then 52 for its right. Strip 5 on
    // bus 2 has L = 213 and R = 265.
    const int L = b * 104 + index;
    const int R = L + 52;
    // Remembered before the writes, to tell below whether they changed what was sent.
    const uint32_t sentL = m.hardware.sentCache[L];
    const uint32_t sentR = m.hardware.sentCache[R];
    int l = 0;
    int r = 0;
    if (keep) {
        l = get_volume(L);
        r = get_volume(R);
    } else {
        const int P = PosToInt(pos[b]);
        const double p = pan[b] / 224.0;
        const double k = centreFactor(m.monitor.panLaw);
        double left = 0.0;
        double right = 0.0;
        // Two straight lines per side that meet at k in the centre. With pan 56, p is 0.25, and
        // law 2 gives left 0.854 and right 0.354.
        if (p <= 0.5) {
            left = 1.0 - 2.0 * (1.0 - k) * p;
            right = 2.0 * k * p;
        } else {
            left = 2.0 * k * (1.0 - p);
            right = 1.0 - 2.0 * (1.0 - k) * (1.0 - p);
        }
        l = Truncate((attenuation(2 * b) * P) * left);
        r = Truncate((attenuation(2 * b + 1) * P) * right);
    }
    // Must come before the writes, which take muteState; a master button may have changed it since
    // the last call.
    set_mute_state();
    if (l > kMaxGain)
        l = kMaxGain;
    if (r > kMaxGain)
        r = kMaxGain;
    // The right gain is stored first: a mono main bus averages both sides.
    m.UpdateVolume(R, r);
    m.WriteVolume(L, l, muteState);
    m.WriteVolume(R, r, muteState);
    // The matrix picture is redrawn only if a sent value changed, or in the force and no-write
    // modes.
    if (m.hardware.sentCache[L] != sentL || m.hardware.sentCache[R] != sentR || m.writeMode != kWriteNormal)
        UpdateMatrix(static_cast<char>(b));
}

void slider::get_mute_state(bool& muteMaster, bool& soloMaster, bool& anyMuted, bool& anySoloed)
{
    muteMaster = mixer->GetBusIndex(kMuteMasterButton) != 0;
    soloMaster = mixer->GetBusIndex(kSoloMasterButton) != 0;
    anyMuted = false;
    anySoloed = false;
    for (int s = 0; s < kChannelStrips; s++) {
        anyMuted = anyMuted || (mixer->sliders[s].flags & kMuteFlag);
        anySoloed = anySoloed || (mixer->sliders[s].flags & kSoloFlag);
    }
}

// State 1 silences the strip, while 2 means its mute is set but has no effect. With both masters
// on, a strip that is muted and soloed gets 2, so solo wins over mute.
void slider::set_mute_state()
{
    const bool muteMaster = mixer->GetBusIndex(kMuteMasterButton) != 0;
    const bool soloMaster = mixer->GetBusIndex(kSoloMasterButton) != 0;
    if (muteMaster && (flags & kMuteFlag) && (!(flags & kSoloFlag) || !soloMaster))
        muteState = 1;
    else if (flags & kMuteFlag)
        muteState = 2;
    else
        muteState = 0;
}

void slider::set_mute()
{
    flags ^= kMuteFlag;
    draw_mute();
    for (int b = 0; b < kBuses; b++)
        set_volume(b, true);
    mixer->buttons[kMuteMasterButton].set_mute_state();
}

// Solo acts on the main monitor bus alone. One strip's solo decides whether the others are heard
// there, so all of them are sent again.
void slider::set_solo()
{
    flags ^= kSoloFlag;
    draw_solo();
    const int main = mixer->GetBusIndex(kMainBusButton);
    if (main <= kBuses - 1)
        for (int s = 0; s < kChannelStrips; s++)
            mixer->sliders[s].set_volume(main, true);
    mixer->buttons[kSoloMasterButton].set_solo_state();
}

void slider::draw_mute()
{
    // Done before the visibility check, so a hidden strip's muteState is kept current too.
    set_mute_state();
    if (!shown || disabled)
        return;
    draw_mute_button();
    mixer->led(index, 16, muteState);
}

void slider::draw_solo()
{
    if (!shown || disabled)
        return;
    if (!(flags & kSoloFlag))
        soloState = 0;
    else
        soloState = mixer->GetBusIndex(kSoloMasterButton) != 0 ? 1 : 2;
    // A soloed strip shows state 2 while the solo master is off.
    draw_solo_button();
    mixer->led(index, 8, soloState);
}
