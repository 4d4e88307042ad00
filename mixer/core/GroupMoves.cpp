// Faders that follow a strip's fader, and the single cross-point edits of the
// matrix window, paste and delete, after which the strip's fader and pan of
// that bus describe the pair of cross-points again.
#include "mixer/core/slider.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerWindow.h"

namespace {

constexpr int kMaxGain = 131071;
// drag_slider's start value: above it the drag begins at the stored level.
constexpr double kStoredLevel = 4.0;

double clampUnit(double p) { return p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p; }

// The gain a follower takes when the leader's gain becomes g. A leader whose
// snapshot was 0 gives no ratio; the follower then takes g itself.
double followGain(double g, double follower, double leader)
{
    if (follower == leader || leader == 0.0)
        return g;
    return g * follower / leader;
}

} // namespace

void slider::move_sliders()
{
    const double g = Log2Lin(posNorm[bus]);
    if (rightDrag) {
        for (int u = 0; u < kBuses; u++) {
            if (u == bus)
                continue;
            const double p = clampUnit(Lin2Log(followGain(g, gain[u], gain[bus])));
            posNorm[u] = p;
            pos[u] = static_cast<int16_t>(Truncate(p * kFaderTop + 0.5));
            set_volume(u, false);
        }
        return;
    }
    if (!(flags & kSelectedFlag))
        return;
    int first = 0, end = 0;
    begin_end(index, first, end);
    for (int n = first; n < end; n++) {
        slider& s = mixer->sliders[n];
        if (n == index || !(s.flags & kSelectedFlag) || !s.shown)
            continue;
        s.move_slider1_float(Lin2Log(followGain(g, s.gain[s.bus], gain[bus])), true);
        s.draw_volume(true);
    }
}

void slider::set_drag_slider(int out, double g)
{
    const int b = out / 2;
    flags &= static_cast<uint8_t>(~kDragSnapshotFlag);
    const int other = out ^ 1;
    const double o = get_volume(other * 52 + index) / double(kUnityGain) * _attenuation(other);
    const double left = (out & 1) ? o : g;
    const double right = (out & 1) ? g : o;
    const double ratio = left + right == 0.0 ? ((out & 1) ? 1.0 : 0.0) : right / (left + right);
    adm(static_cast<unsigned char>(b), left + right, ratio, false);
    set_mute_state();
    int v = Truncate(g * kUnityGain * attenuation(out));
    if (v > kMaxGain)
        v = kMaxGain;
    mixer->WriteVolume(out * 52 + index, v, muteState);
    UpdateMatrix(static_cast<char>(b));
}

void slider::adm(unsigned char b, double level, double panRatio, bool apply)
{
    if (b > kBuses - 1)
        return;
    const double p = Lin2Log(level);
    const int16_t position = static_cast<int16_t>(Truncate(p * kFaderTop + 0.5));
    const int16_t panValue = static_cast<int16_t>(Truncate(panRatio * kPanRight));
    if (b == bus) {
        const int16_t noted = pos[b];
        move_slider1_float(p, false);
        move_slider2(panValue, false);
        draw_volume(position != noted);
    } else {
        // A bus not on show keeps what the pair says, even above the top.
        pos[b] = position;
        pan[b] = panValue;
        posNorm[b] = position / double(kFaderTop);
    }
    if (apply)
        set_volume(b, false);
}

double slider::drag_slider(int out, int dy, double g)
{
    if (g > kStoredLevel)
        g = get_volume(out * 52 + index) / double(kUnityGain) * _attenuation(out);
    const int step = GetKey(kShiftKey) ? dy : 8 * dy;
    const double p = clampUnit(Lin2Log(g) + step / double(kFaderTop));
    g = Log2Lin(p);
    set_drag_slider(out, g);
    mixer->modified = 1;
    return g;
}

void slider::set_slider(int out)
{
    set_drag_slider(out, get_volume(out * 52 + index) == 0 ? 1.0 : 0.0);
    mixer->modified = 1;
}

void slider::copy_slider(int from, int to)
{
    mixer->sliders[kFirstOutputStrip + to].move_slider1_float(mixer->sliders[kFirstOutputStrip + from].posNorm[0], false);
    set_drag_slider(to, get_volume(from * 52 + index) / double(kUnityGain) * _attenuation(from));
}
