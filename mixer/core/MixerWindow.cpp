// The mixer window itself: construction and tear-down, the 30 ms tick,
// mouse dispatch to the strips and the panel, showing and hiding.
#include "mixer/core/MixerWindow.h"

#include "deviceif/notifier.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/CTip.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <cstdio>

// Shared by the windows of all cards: LoadMix reads it, and SaveDefault stores it.
int32_t IgnorePosition = 0;
int32_t LinkFaders = 0;

namespace {

// Strips 0 to 25 are inputs, 26 to 51 playbacks, and the outputs follow.
constexpr int kFirstPlaybackStrip = 26;

// ReadReg's -1 counts as a setting that was never stored, which means off.
int preference(const char* key)
{
    const int v = ReadReg(key);
    return v == -1 ? 0 : v;
}

// A peak word and the 64-bit RMS value of two words, high word first.
int peakWord(uint32_t stored) { return static_cast<int>(meterWord(stored)); }
// Widened before the shift, or the high word would be lost. The converted words 1 and 2 give
// 4294967298.
long long rmsValue(const uint32_t* words)
{
    return static_cast<long long>((uint64_t(meterWord(words[0])) << 32) | meterWord(words[1]));
}

} // namespace

// The order follows what each step needs. The driver supplies the card name for the windows and
// keys; the matrix, strips and preferences must exist before OpenFile loads the mix into them; and
// the timer starts last, when Timer finds everything ready.
MixerWindow::MixerWindow(int cardIndex) : card(cardIndex)
{
    numCards = hardware.OpenDriver(card);
    Create(kMixerWindowKind, hardware.cardName);
    matrix = std::make_unique<MixerMatrix>(this);
    // The third argument is the strip's kind: 0 input, 1 playback, 2 output.
    for (int s = 0; s < kStrips; s++)
        sliders[s].init(s, s < kFirstPlaybackStrip ? 0 : s < kChannelStrips ? 1 : 2, this);
    for (int n = 0; n < kButtons; n++)
        buttons[n].init(n, this);
    IgnorePosition = preference("Ignore Position");
    LinkFaders = preference("Link Faders");
    // The keys count from 0, so "Preset 0" holds the name of preset 1.
    for (int k = 0; k < kPresets; k++) {
        char key[kRegStringSize + kCardNameSize];
        std::snprintf(key, sizeof key, "Preset %d (%s)", k, hardware.cardName);
        ReadReg(key, presetNames[k]);
    }
    MixerInit();
    OpenFile(9, false);
    SetTimer(true);
}

// The mix is saved while the matrix still exists, because its geometry goes into the file. The
// timer stops before the matrix is deleted, since Timer uses it without a check.
MixerWindow::~MixerWindow()
{
    SaveDefault();
    SetTimer(false);
    matrix.reset();
    hardware.DriverClose();
}

// Divides the 30 ms tick into slower jobs: every 8th tick is about 240 ms, every 16th 480 ms and
// every 32nd 960 ms. Work for the hardware and the remote display comes before the test for a
// hidden window, so it goes on while the window is closed.
void MixerWindow::Timer()
{
    ticks++;
    if (resetHandler && resetHandler->removed) {
        QuitApplicationEventLoop();
        return;
    }
    const bool surface = midiHub && midiHub->connected;
    if (ticks % 8 == 0 && LCDSupport && surface)
        for (int cell = 0; cell < kLcdQueueCells; cell++) {
            const unsigned length = midiHub->lcdQueueLength[cell];
            // Cells with nothing queued are skipped; a sent cell is emptied so that it goes out
            // once.
            if (length >= 1 && length <= 15) {
                midiHub->send_sysex(midiHub->lcdQueue[cell], length);
                midiHub->lcdQueueLength[cell] = 0;
            }
        }
    if (ticks % 32 == 0) {
        if (hardware.BoxLocked()) {
            // lockSent makes this happen once for each lock: the full mix and the record states
            // are sent when the lock appears, and losing it arms the next transfer.
            if (!lockSent) {
                writeMode = kWriteForce;
                UpdateAll();
                writeMode = kWriteNormal;
                lockSent = 1;
                for (int k = 0; k < 26; k++)
                    hardware.RecordOutput(k, (sliders[kFirstOutputStrip + k].flags & kRecordFlag) ? 1 : 0);
            }
        } else {
            lockSent = 0;
        }
    }
    if (hidden)
        return;
    if (ticks % 16 == 0) {
        // Kept to compare with what UpdateDS finds, since a new speed mode or card type changes
        // the layout.
        const int speedMode = hardware.speedMode;
        const int cardType = hardware.cardType;
        hardware.UpdateDS();
        if (speedMode != hardware.speedMode || cardType != hardware.cardType) {
            // Set only around this ChangeView, so other view changes don't see it.
            fitWidth = 1;
            ChangeView();
            fitWidth = 0;
            if (!matrix->hidden) {
                // Hidden first, so that showing works the size out again.
                matrix->hidden = 1;
                matrix->ShowMatrix();
            }
        }
        if (midiHub && midiHub->connected)
            midiHub->send_midi(kLoopProbe);
    }
    if (ticks % 8 == 0) {
        // In store mode all preset buttons blink together with the store button, and the current
        // preset blinks in opposite phase.
        if (storeMode) {
            const int store = buttons[kStoreButton].state;
            for (int n = kFirstPresetButton; n <= kLastPresetButton; n++)
                buttons[n].state = store;
            if (currentPreset >= 1 && currentPreset <= kPresets)
                buttons[5 + currentPreset].state = !store;
            for (int n = kFirstPresetButton; n <= kLastPresetButton; n++)
                buttons[n].set_button(buttons[n].state);
            buttons[kStoreButton].state = !store;
            buttons[kStoreButton].set_button(buttons[kStoreButton].state);
        } else if (currentPreset >= 1 && currentPreset <= kPresets && modified) {
            // Preset 1 is button 6, hence the 5. Outside store mode only a modified preset blinks.
            button& preset = buttons[5 + currentPreset];
            preset.state = !preset.state;
            preset.set_button(preset.state);
        }
    }
    if (hardware.failed)
        return;
    hardware.ReadLevelMeter(showInputs, showPlaybacks, showOutputs, &levels);
    readMeters();
    for (int n = kFirstPresetButton; n <= kLastPresetButton; n++)
        if (buttons[n].tip)
            buttons[n].tip->Timer(mouseX, mouseY, left, top, hPos, vPos);
}

// Passes the levels just read to the strips of the groups being shown; hidden groups keep their
// last state.
void MixerWindow::readMeters()
{
    auto meter = [this](int strip, int peak, long long rms) {
        slider& s = sliders[strip];
        s.level_meter(peak, rms);
        if (s.tip)
            s.tip->Timer(mouseX, mouseY, left, top, hPos, vPos);
    };
    // Each RMS value takes two words, so channel k starts at word 2 * k.
    if (showInputs)
        for (int k = 0; k < 26; k++)
            meter(k, peakWord(levels.inputPeak[k]), rmsValue(&levels.inputRms[2 * k]));
    if (showPlaybacks)
        for (int k = 0; k < 26; k++)
            meter(kFirstPlaybackStrip + k, peakWord(levels.playbackPeak[k]), rmsValue(&levels.playbackRms[2 * k]));
    // There are 28 output peaks but RMS values for the first 26 only; the last two strips get 0.
    if (showOutputs)
        for (int k = 0; k < 28; k++)
            meter(kFirstOutputStrip + k, peakWord(levels.outputPeak[k]),
                  k < 26 ? rmsValue(&levels.outputRms[2 * k]) : 0);
}

// Offers the click to the strips and to each button of the visible panel rows; each decides for
// itself whether it was hit.
void MixerWindow::MouseDown(int x, int y)
{
    if (hidden)
        return;
    const short px = static_cast<short>(x);
    const short py = static_cast<short>(y);
    forRows(false, [=](slider& s) { s.button_down(px, py); });
    const int rows = panelRows();
    // The first panel row holds buttons 0 to 17, the second the rest. A result of 1 asks for a new
    // layout, 2 for a change between own and submix buses.
    if (rows >= 1)
        for (int n = 0; n <= 17; n++) {
            const int result = buttons[n].button_down(px, py, true);
            if (result == 1)
                ChangeView();
            else if (result == 2)
                SetBusMode();
        }
    if (rows >= 2)
        for (int n = 18; n < kButtons; n++)
            buttons[n].button_down(px, py, true);
}

void MixerWindow::RMouseDown(int x, int y)
{
    if (hidden)
        return;
    const short px = static_cast<short>(x);
    const short py = static_cast<short>(y);
    forRows(false, [=](slider& s) { s.rbutton_down(px, py); });
    // The preset buttons take right clicks only when at least two of the three strip groups are
    // shown.
    if ((showInputs ? 1 : 0) + (showPlaybacks ? 1 : 0) + (showOutputs ? 1 : 0) >= 2)
        for (int n = kFirstPresetButton; n <= kLastPresetButton; n++)
            buttons[n].rbutton_down(px, py);
}

void MixerWindow::MouseUp()
{
    if (hidden)
        return;
    // A drag may end on an output row that has been hidden meanwhile.
    forRows(true, [](slider& s) { s.button_up(); });
    // All buttons are released, even those whose panel row is no longer visible.
    for (button& b : buttons)
        b.button_up();
}

void MixerWindow::MouseMove(short x, short y)
{
    if (hidden)
        return;
    // Passes true like MouseUp, so that a drag goes on when its output row disappears.
    forRows(true, [=](slider& s) { s.mouse_move(x, y); });
}

void MixerWindow::MouseWheel(short delta, short x, short y)
{
    if (hidden)
        return;
    forRows(false, [=](slider& s) { s.mouse_wheel(delta, x, y); });
}

void MixerWindow::DrawWindow()
{
    if (hidden) {
        hidden = 0;
        ChangeView();
        Show(true);
        // Reads all three groups here, while the tick asks only for those being shown.
        if (!hardware.failed)
            hardware.ReadLevelMeter(true, true, true, &levels);
    }
    SetForeground();
}

void MixerWindow::HideWindow()
{
    if (hidden)
        return;
    hidden = 1;
    Show(false);
    // The default mix is saved only when the matrix is closed too. MixerMatrix::MenuBar covers the
    // case where the matrix is the last to close.
    if (matrix->hidden)
        SaveDefault();
}

void MixerWindow::CheckMenu()
{
    CheckMenuItem('inpu', showInputs != 0);
    CheckMenuItem('play', showPlaybacks != 0);
    CheckMenuItem('outp', showOutputs != 0);
    CheckMenuItem('subm', submixView != 0);
    CheckMenuItem('igno', IgnorePosition != 0);
    CheckMenuItem('link', LinkFaders != 0);
    CheckMenuItem('emid', EnableMidi != 0);
    CheckMenuItem('dmid', DeactivateMidi != 0);
    CheckMenuItem('mixe', hidden == 0);
    CheckMenuItem('matx', matrix->hidden == 0);
}

// Swaps the strips between their own buses and the common submix bus after submixView has changed.
// A strip on bus 3 with submix bus 0 keeps the 3 in otherBus while it shows 0, and gets it back
// when the view is switched off. slider::save finds the own bus by the same rule.
void MixerWindow::SetBusMode()
{
    for (int s = 0; s < kChannelStrips; s++) {
        slider& strip = sliders[s];
        if (submixView) {
            strip.otherBus = strip.bus;
            strip.set_bus(submixBus);
        } else {
            strip.set_bus(static_cast<char>(strip.otherBus));
        }
    }
    CheckMenu();
    Paint();
}
