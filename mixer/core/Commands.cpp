// The mixer window's menu commands and keys, the strip paste and delete, and
// what the Preferences dialog's changes do to the mix.
#include "mixer/core/MixerWindow.h"

#include "mixer/core/MixerMatrix.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <cstring>

namespace {

constexpr int kAboutDialog = 103;
// Rows of the gain matrix that Copy and Delete go through. A row has 52 cells, so strip 5 in row 3
// is cell 3 * 52 + 5 = 161.
constexpr int kOutputs = 28;
// Meter bits of the options word.
constexpr uint32_t kRms3Bit = 1u << 18;
constexpr uint32_t kRangeBit = 1u << 19;
constexpr uint32_t kNumberBit = 1u << 20;

// Copy and Delete do nothing for a strip number that fails both this test and isOutput, such as
// -1.
bool isChannel(int n) { return n >= 0 && n < kChannelStrips; }
bool isOutput(int n) { return n >= kFirstOutputStrip && n < kStrips; }

// Moves a talkback or listenback input's pseudo-bus level to its new strip.
void moveMonitorInput(MixerWindow& m, int oldInput, int newInput, int32_t& level)
{
    // The old strip comes first because its level is what the new one receives. A number outside
    // 0..25 has no strip: with no old input the level passed in is used, and with no new one it
    // stays in level for a later move.
    if (oldInput >= 0 && oldInput < 26) {
        slider& old = m.sliders[oldInput];
        level = old.pos[kPseudoBus];
        // Puts the strip back on the bus the window is showing: the submix bus in submix view,
        // otherwise bus 0.
        old.set_bus(static_cast<char>(m.submixView ? m.submixBus : 0));
    }
    if (newInput >= 0 && newInput < 26) {
        slider& now = m.sliders[newInput];
        now.pos[kPseudoBus] = static_cast<int16_t>(level & 0xFFFF);
        now.set_bus(kPseudoBus);
    }
    m.UpdateAll();
}

} // namespace

// Commands are four-character codes, apart from the digit range handled under default. Cases that
// flip a flag do so before the refresh, which would otherwise show the old state.
void MixerWindow::MenuBar(int command)
{
    switch (command) {
    case 'inpu': showInputs = !showInputs; ChangeView(); break;
    case 'play': showPlaybacks = !showPlaybacks; ChangeView(); break;
    case 'outp': showOutputs = !showOutputs; ChangeView(); break;
    case 'subm': submixView = !submixView; SetBusMode(); break;
    case 'matx': matrix->MenuBar('matx'); CheckMenu(); break;
    case 'mixe':
        if (hidden)
            DrawWindow();
        else
            HideWindow();
        CheckMenu();
        break;
    // Only hides the window, and unlike 'mixe' never brings it back.
    case 'quit': HideWindow(); CheckMenu(); break;
    case 'igno': IgnorePosition = !IgnorePosition; CheckMenu(); break;
    case 'link': LinkFaders = !LinkFaders; CheckMenu(); break;
    case 'emid':
        EnableMidi = !EnableMidi;
        CheckMenu();
        WriteReg("Enable MIDI", 0, EnableMidi);
        // A connected hub is stopped whichever way the switch went, so start is not called on one
        // that is still connected.
        if (midiHub->connected)
            midiHub->stop();
        if (EnableMidi) {
            midiHub->start();
            init_controller();
        }
        UpdateMidiMarker();
        break;
    case 'dmid':
        DeactivateMidi = !DeactivateMidi;
        CheckMenu();
        WriteReg("Deactivate MIDI", 0, DeactivateMidi);
        break;
    case 'open': OpenFile(0, false); break;
    case 'svas': SaveFile(0); break;
    case 'oppr': OpenPresets(); break;
    case 'sapr': SavePresets(); break;
    case 'pref': Dialog(kLevelSetupDialog, &options); break;
    case 'prf2':
        // Taken before the dialog opens: DialogCallback finds what changed by comparing monitor
        // with this copy.
        monitorApplied = monitor;
        Dialog(kPreferencesDialog, this);
        break;
    case 'abou':
        Dialog(kAboutDialog, nullptr);
        // The dialog frame has no About dialog; the About window shows
        // beside the mixer until its close box hides it.
        if (AboutWindow) {
            ShowWindow(AboutWindow);
            SelectWindow(AboutWindow);
        }
        break;
    case 'copy':
        // Only the strip's number is kept. Levels are read when pasting, so changes made to the
        // source in between are pasted too.
        copySource = selectedStrip;
        sliders[0].paste_menu(false);
        break;
    case 'past':
        sliders[0].paste_menu(false);
        Copy();
        modified = 1;
        break;
    case 'dele':
        sliders[0].paste_menu(false);
        Delete();
        modified = 1;
        break;
    case kActivateCommand: gCard = card; CheckMenu(); break;
    default:
        // Eight commands for eight preset buttons, counted from 1: kDigitCommand + 3 presses
        // kFirstPresetButton + 2. kDigitCommand itself does nothing.
        if (command > kDigitCommand && command <= kDigitCommand + 8)
            buttons[kFirstPresetButton + command - kDigitCommand - 1].button_down(0, 0, false);
        break;
    }
}

void MixerWindow::KeyDown(char key)
{
    if (hidden)
        return;
    // One unsigned comparison checks both ends. '0' + 66 is 'r', the last key handled; a space
    // gives 32 - 48, which wraps to 240 and is turned away.
    if (static_cast<unsigned char>(key - '0') > 66)
        return;
    switch (key) {
    // The meter keys come in pairs, one setting a bit and the other clearing it, so pressing the
    // same key again changes nothing.
    case '0': options |= kRms3Bit; break;
    case '3': options &= ~kRms3Bit; break;
    case '4': options |= kRangeBit; break;
    case '6': options &= ~kRangeBit; break;
    case 'R':
    case 'r': options |= kNumberBit; break;
    case 'E':
    case 'e': options &= ~kNumberBit; break;
    case 'M':
    case 'm': buttons[kMuteMasterButton].button_down(0, 0, false); break;
    default: break;
    }
}

// Works between two channels or two outputs; a mixed pair is ignored. The source is the strip
// noted by 'copy', the target pasteTarget.
void MixerWindow::Copy()
{
    const int s = copySource;
    const int t = pasteTarget;
    if (isChannel(s) && isChannel(t)) {
        slider& from = sliders[s];
        slider& to = sliders[t];
        std::memcpy(to.pos, from.pos, kBuses * sizeof to.pos[0]);
        std::memcpy(to.posNorm, from.posNorm, kBuses * sizeof to.posNorm[0]);
        std::memcpy(to.pan, from.pan, kBuses * sizeof to.pan[0]);
        // Set before the loop below, which passes it on with each gain.
        to.muteState = from.muteState;
        // The stored words travel whole, phase bits and all.
        for (int r = 0; r < kOutputs; r++)
            WriteVolume(r * 52 + t, hardware.gainMatrix[r * 52 + s], to.muteState);
        to.paint();
        matrix->UpdateMatrix();
    } else if (isOutput(s) && isOutput(t)) {
        // An output's mix lives in the channels, so each channel copies its own level from one bus
        // to the other. Buses count from 0: strip kFirstOutputStrip + 2 is bus 2.
        for (int c = 0; c < kChannelStrips; c++)
            sliders[c].copy_slider(s - kFirstOutputStrip, t - kFirstOutputStrip);
    }
}

// Works on selectedStrip, not on pasteTarget. For a channel it zeroes the fader positions and the
// gains in all 28 rows, but sets neither pan nor muteState.
void MixerWindow::Delete()
{
    const int s = selectedStrip;
    if (isChannel(s)) {
        slider& strip = sliders[s];
        for (int b = 0; b < kBuses; b++)
            strip.pos[b] = 0;
        for (int r = 0; r < kOutputs; r++)
            WriteVolume(r * 52 + s, 0, strip.muteState);
        strip.paint();
        matrix->UpdateMatrix();
    } else if (isOutput(s)) {
        // The output's own fader goes down first, then what each channel sends to that bus.
        sliders[s].move_slider1_float(0.0, false);
        for (int c = 0; c < kChannelStrips; c++)
            sliders[c].set_drag_slider(s - kFirstOutputStrip, 0.0);
    }
}

// Acts only on settings that differ from monitorApplied, so a second call with nothing new leaves
// the mix alone. A changed dim level is applied at once only while its button is on.
void MixerWindow::DialogCallback()
{
    // A reference, not a copy, so monitorApplied must stay untouched until the last comparison is
    // done.
    const MONITOR_SETTINGS& was = monitorApplied;
    const bool talkback = GetBusIndex(kTalkbackButton) != 0;
    if (monitor.mainDim != was.mainDim && GetBusIndex(kDimButton) != 0)
        UpdateOutputBus(GetBusIndex(kMainBusButton));
    if (monitor.talkbackDim != was.talkbackDim && talkback)
        for (int cue = kCue1Button; cue <= kCue3Button; cue++)
            UpdateOutputBus(GetBusIndex(cue));
    if (monitor.listenbackDim != was.listenbackDim && talkback)
        UpdateOutputBus(GetBusIndex(kMainBusButton));
    if (monitor.talkbackInput != was.talkbackInput)
        moveMonitorInput(*this, was.talkbackInput, monitor.talkbackInput, monitor.talkbackLevel);
    if (monitor.listenbackInput != was.listenbackInput)
        moveMonitorInput(*this, was.listenbackInput, monitor.listenbackInput, monitor.listenbackLevel);
    // The hub is stopped even when MIDI is switched off, but started again only when EnableMidi is
    // set.
    if (midiHub && midiHub->restart) {
        midiHub->stop();
        if (EnableMidi)
            midiHub->start();
        init_controller();
    }
    // Makes the present settings the base for the next call.
    monitorApplied = monitor;
}
