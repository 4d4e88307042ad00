// The monitoring rules between the stored gain matrix and the card.
#include "mixer/core/MixerWindow.h"

#include "mixer/core/FaderLaw.h"

#include <cstdint>

// Bit 31 is a sign flag beside a 31-bit magnitude, not two's complement: 0x80008000 gives -32768.
int getVol(int word) { return word >= 0 ? word : -(word & 0x7FFFFFFF); }

int MixerWindow::GetBusIndex(int n) { return buttons[n].state; }

// The flag in bit 31 belongs to the cross-point, so a new gain replaces the magnitude and leaves a
// set flag in place. Passing the stored word back, as UpdateAll does, changes nothing.
void MixerWindow::UpdateVolume(int i, int gain)
{
    int32_t& stored = hardware.gainMatrix[i];
    stored = stored < 0 ? int32_t(uint32_t(gain) | 0x80000000u) : gain;
}

// The matrix takes the gain before mute, solo or dim is applied. Those shape the value sent to the
// card, so writing again after they are released restores the level.
void MixerWindow::WriteVolume(int i, int gain, int muteState)
{
    if (i < 0 || i >= kCrossPoints)
        return;
    UpdateVolume(i, gain);
    const int main = GetBusIndex(kMainBusButton);
    int cue = kNoBus;
    bool slotActive = false;
    if (monitorSlot >= 1 && monitorSlot <= 3) {
        cue = GetBusIndex(kMainBusButton + monitorSlot);
        // A slot set to the main bus itself, or to a number past the last bus, counts as inactive.
        slotActive = cue != main && cue <= kBuses - 1;
    }
    const int bus = i / 104;
    const int row = i / 52;
    const int channel = i % 52;

    if (slotActive && bus == main)
        return; // the main monitor outputs carry the cue mix
    // Mono sends the average of the pair to both sides: 32768 left and 0 right give 16384 each. L
    // is the even row whichever side i names.
    if (bus == main && GetBusIndex(kMonoButton) != 0) {
        const int L = (row & ~1) * 52 + channel;
        const int R = L + 52;
        const int a = muteState == 1 ? 0 : getVol(hardware.gainMatrix[L]);
        const int b = muteState == 1 ? 0 : getVol(hardware.gainMatrix[R]);
        // Summed wide: stored words from a file may use all 31 bits.
        const int v = dimVol(i, static_cast<int>((int64_t(a) + b) / 2));
        hardware.WriteVolume2k(L, v, writeMode);
        hardware.WriteVolume2k(R, v, writeMode);
    } else {
        const int v = muteState == 1 ? 0 : dimVol(i, getVol(hardware.gainMatrix[i]));
        hardware.WriteVolume2k(i, v, writeMode);
    }
    // The cue mix also goes to the main outputs, left to left and right to right, reusing the
    // value in sentCache. The limit 27 keeps the row inside the 28 outputs.
    if (slotActive && bus == cue && 2 * main <= 27)
        hardware.WriteVolume2k(((row & 1) + 2 * main) * 52 + channel, static_cast<int>(hardware.sentCache[i]),
                               writeMode);
}

// The order of steps matters: solo and the microphone rule may zero v, talkback or listenback then
// puts the microphone's own level in, and dimming comes last so that it scales that level too.
int MixerWindow::dimVol(int i, int v)
{
    const int bus = i / 104;
    const int row = i / 52;
    const int channel = i % 52;
    const int main = GetBusIndex(kMainBusButton);
    const bool talkbackOn = GetBusIndex(kTalkbackButton) != 0;
    const bool talk = (bus == GetBusIndex(kCue1Button) || bus == GetBusIndex(kCue2Button) ||
                       bus == GetBusIndex(kCue3Button)) &&
                      monitor.talkbackInput <= 25 && talkbackOn;
    const bool listen = bus == main && monitor.listenbackInput <= 25 && talkbackOn;
    const bool dim = bus == main && GetBusIndex(kDimButton) != 0;

    if (bus == main && GetBusIndex(kSoloMasterButton) != 0 && !(sliders[channel].flags & kSoloFlag)) {
        bool anySoloed = false;
        for (int s = 0; s < kChannelStrips && !anySoloed; s++)
            anySoloed = sliders[s].flags & kSoloFlag;
        if (anySoloed)
            v = 0;
    }
    // The microphones stay out of every normal mix.
    if (channel <= 25 && (channel == monitor.talkbackInput || channel == monitor.listenbackInput))
        v = 0;
    if (talk) {
        if (channel == monitor.talkbackInput)
            v = Truncate(sliders[channel].get_talkback_volume(row));
        else
            v = Truncate(static_cast<float>(static_cast<double>(v)) * monitor.talkbackGain);
    }
    if (listen) {
        if (channel == monitor.listenbackInput)
            v = Truncate(sliders[channel].get_talkback_volume(row));
        else
            v = Truncate(static_cast<float>(static_cast<double>(v)) * monitor.listenbackGain);
    }
    if (dim)
        v = Truncate(static_cast<float>(static_cast<double>(v)) * monitor.mainDimGain);
    return v;
}

void MixerWindow::UpdateOutputBus(int bus)
{
    if (static_cast<unsigned>(bus) > kBuses - 1)
        return;
    for (int i = bus * 104; i < bus * 104 + 104; i++)
        WriteVolume(i, hardware.gainMatrix[i], sliders[i % 52].muteState);
}

void MixerWindow::UpdateAll()
{
    for (int i = 0; i < kCrossPoints; i++)
        WriteVolume(i, hardware.gainMatrix[i], sliders[i % 52].muteState);
}

int MixerWindow::InputToIndex(int n)
{
    if (n < 0)
        return kNoMonitorInput;
    // n is used up by shown strips alone: with strips 0, 1 and 3 shown, n = 2 gives input 3.
    for (int input = 0; input < 26; input++)
        if (sliders[input].shown && n-- == 0)
            return input;
    return kNoMonitorInput;
}

// Counts the shown strips before input, which undoes InputToIndex for a shown strip. From 26 up it
// counts the whole row, a position InputToIndex answers with kNoMonitorInput.
int MixerWindow::IndexToInput(int input)
{
    int count = 0;
    const int end = input < 26 ? input : 26;
    for (int s = 0; s < end; s++)
        if (sliders[s].shown)
            count++;
    return count;
}
