// The factory routing of a load without a file, and preset bundles.
#include "mixer/core/Presets.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/BigEndian.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/CTip.h"
#include "mixer/shell/Preferences.h"

#include <cstdio>
#include <cstring>
#include <vector>

void default_monitor_options(int cardType, MONITOR_OPTIONS* word)
{
    // The main monitor bus takes the top four bits, so bus 13 becomes 0xD0000000.
    const uint32_t main = cardType == k4830 ? 5 : cardType == k4810 ? 12 : cardType == kZef ? 2 : 13;
    uint32_t w = (*word & 0x0FFFFFFFu) | main << 28;
    // The mask clears bits 21 to 27 and the OR sets bit 20 whatever it was, which leaves 1 in bits
    // 20 to 23 and 0 in bits 24 to 27.
    w = (w & ~(0x7Fu << 21)) | 1u << 20; // cue 1 on bus 0, cue 2 on bus 1
    w = (w & ~(0xFu << 16)) | 2u << 16;  // cue 3 on bus 2
    *word = w | 1u << 10;                // the main monitor plays its own mix
}

// Works on stereo pairs, so both channels of a pair get the same answer. In preset 3, input 5 is
// in pair 2 and is on at buses 2 and 13, or 2 and 5 on a 4830.
int default_volume(int channel, int bus, int preset, bool is4830)
{
    const int M = is4830 ? 5 : 13; // the main monitor pair
    const int A = is4830 ? 4 : 12;
    bool on;
    if (channel < 26) {
        const int p = channel / 2;
        switch (preset) {
        case 2: on = bus == M; break;
        case 3: case 4: case 8: on = bus == p || bus == M; break;
        // Pair A is left out, so the inputs of that number are not sent to the bus of the same
        // number.
        case 7: on = bus == A && p != A; break;
        default: on = false;
        }
    } else {
        const int q = (channel - 26) / 2;
        switch (preset) {
        case 5: on = bus == M; break;
        case 6: case 7: on = bus == q || bus == M || bus == A; break;
        default: on = bus == q || bus == M;
        }
    }
    return on ? ndb : 0;
}

// Bus 2 is the main pair here and bus 0 takes the part of the second one. In preset 1, playback
// channel 33 is in pair 3 and is on at buses 3, 2 and 0, while pairs 1 and 2 stay off bus 0.
int default_volume_zef(int channel, int bus, int preset)
{
    bool on;
    if (channel < 26) {
        const int p = channel / 2;
        switch (preset) {
        case 2: on = bus == 2; break;
        case 3: case 4: case 8: on = bus == p || bus == 2; break;
        case 7: on = bus == 0; break;
        default: on = false;
        }
    } else {
        const int q = (channel - 26) / 2;
        switch (preset) {
        case 5: on = bus == 2 && q != 2; break;
        case 6: on = bus == q || bus == 2 || (bus == 0 && q >= 1); break;
        case 7: on = bus == q || bus == 2 || bus == 0; break;
        default: on = bus == q || bus == 2 || (bus == 0 && q > 2);
        }
    }
    return on ? ndb : 0;
}

// Needs currentPreset and the card type to be set beforehand. Besides its own faders and pans it
// sets the window's submixBus, to the same value from whichever strip is called, so the order of
// strips does not matter. It returns the pair number within a row of 26: strip 31 gives 2.
int slider::factory_routing()
{
    MixerWindow& w = *mixer;
    const int preset = w.currentPreset;
    const int type = w.hardware.cardType;
    const int16_t side = (index & 1) ? kPanRight : 0; // each pair hard left and right
    if (index < kChannelStrips) {
        for (int b = 0; b < kBuses; b++) {
            pos[b] = int16_t(type == kZef ? default_volume_zef(index, b, preset)
                                          : default_volume(index, b, preset, type == k4830));
            pan[b] = side;
        }
    } else {
        // Output pair 13 starts at the lower position in every preset, pair 12 only in presets 6
        // and 7.
        const bool lowered = index >= 78 || (index >= 76 && (preset == 6 || preset == 7));
        pos[0] = int16_t(lowered ? m6db : kFaderTop);
        pan[0] = side;
    }
    // The mute flag is only added here; one that is already set survives a preset that asks for
    // none.
    if ((kind == 0 && (preset == 4 || preset == 8)) || (kind == 1 && preset == 8))
        flags |= kMuteFlag;
    if (preset == 6 || preset == 7)
        w.submixBus = type == k4830 ? 4 : type == kZef ? 0 : 12;
    else
        w.submixBus = type == k4830 ? 5 : type == k4810 ? 0 : type == kZef ? 2 : 13;
    return (index % 26) / 2;
}

// Builds the bundle in memory and writes it in one go after the last preset. Entries are packed
// without gaps: if only presets 1 and 3 exist, preset 3 starts at 672 + 18688 = 19360.
void MixerWindow::SavePresets()
{
    CFile bundle;
    if (!bundle.FileSelect(false, 1, this))
        return;
    // The zeros double as the size words of presets that turn out to be absent, which the reader
    // skips.
    std::vector<uint8_t> bytes(kBundleHeaderSize, 0);
    for (int k = 0; k < kPresets; k++)
        std::memcpy(&bytes[size_t(32 + kNameSize * k)], presetNames[k], kNameSize);
    for (int k = 1; k <= kPresets; k++) {
        CFile preset;
        char name[kMixFileNameSize];
        MixFileName(name, k, card);
        if (!preset.Preferences(true, name))
            continue;
        // A short file is taken whole: its first byte tells an empty one,
        // and the rest arrives before the end all the same.
        std::vector<uint8_t> entry(kBundleEntrySize, 0);
        if (preset.Read(entry.data(), 1)) {
            preset.Read(entry.data() + 1, kBundleEntrySize - 1);
            PutWord(&bytes[size_t(4 * (k - 1))], kBundleEntrySize);
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        preset.Close();
    }
    bundle.Write(bytes.data(), unsigned(bytes.size()));
    bundle.Close();
}

void MixerWindow::OpenPresets()
{
    CFile bundle;
    if (bundle.FileSelect(true, 1, this))
        UnpackPresets(*this, bundle);
}

// All eight names are replaced before the first entry is read, including those of presets the
// bundle does not hold.
void UnpackPresets(MixerWindow& mixer, CFile& bundle)
{
    uint8_t header[kBundleHeaderSize];
    // A failed header read leaves the names and preset files as they were.
    if (!bundle.Read(header, sizeof header)) {
        bundle.Close();
        return;
    }
    for (int k = 0; k < kPresets; k++) {
        std::memcpy(mixer.presetNames[k], header + 32 + kNameSize * k, kNameSize);
        // A name that fills all 80 bytes loses its last one, so that it can be used as a string.
        mixer.presetNames[k][kNameSize - 1] = 0;
    }
    std::vector<uint8_t> entry(kBundleEntrySize);
    for (int k = 1; k <= kPresets; k++) {
        // An absent preset takes up no bytes in the bundle, so nothing may be read for it or later
        // entries would shift.
        if (GetWord(header + 4 * (k - 1)) != kBundleEntrySize)
            continue;
        // Entries have no markers to find the next one by, so a failed read ends the loop; presets
        // written before it stay.
        if (!bundle.Read(entry.data(), kBundleEntrySize))
            break;
        CFile preset;
        char name[kMixFileNameSize];
        MixFileName(name, k, mixer.card);
        // The entry has already been read, so skipping here keeps the next preset aligned.
        if (!preset.Preferences(false, name))
            continue;
        preset.Write(entry.data(), kBundleEntrySize);
        preset.Close();
        char key[kRegStringSize];
        // The key counts from 0 while the file counts from 1: preset 1 is stored as "Preset 0"
        // with the card name.
        std::snprintf(key, sizeof key, "Preset %d (%s)", k - 1, mixer.hardware.cardName);
        WriteReg(key, mixer.presetNames[k - 1]);
        if (CTip* tip = mixer.buttons[5 + k].tip)
            tip->UpdateText(mixer.presetNames[k - 1]);
    }
    bundle.Close();
}
