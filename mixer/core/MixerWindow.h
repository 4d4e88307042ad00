#pragma once
// The mixer of one card, and its document window: its connection and gain
// matrix, the 80 strips, the 29 panel buttons, the matrix window, the monitor
// settings and options, the names and the last meter block.
#include "deviceif/DriverInterface.h"
#include "mixer/core/CHardware.h"
#include "mixer/core/MonitorSettings.h"
#include "mixer/core/button.h"
#include "mixer/core/slider.h"
#include "mixer/shell/CFile.h"
#include "mixer/shell/CWindow.h"

#include <cstdint>
#include <memory>

class MixerMatrix;

// writeMode, handed on to CHardware::WriteVolume2k.
constexpr int kWriteNormal = 0;
constexpr int kWriteForce = 1;
constexpr int kWriteNone = 2;

constexpr int kNameSize = 80;
constexpr int kPresets = 8;

// The options word of a mix without a file: over threshold 3, RMS +3 dB,
// 60 dB range, the number showing RMS, both masters on.
constexpr uint32_t kDefaultOptions = 0x01F40000;

// Mix files other than the default file leave the windows where they are.
extern int32_t IgnorePosition;
// Stereo partner strips move together.
extern int32_t LinkFaders;

class MixerWindow : public CWindow {
public:
    explicit MixerWindow(int card);
    ~MixerWindow() override;

    // The 30 ms tick: meters, blink, surface LCD, speed and lock watches.
    void Timer() override;
    void MenuBar(int command) override;
    void KeyDown(char key) override;
    void MouseDown(int x, int y) override;
    void RMouseDown(int x, int y) override;
    void MouseUp() override;
    void MouseMove(short x, short y) override;
    void Paint() override;
    void EndSession() override {}
    void AsioDirectMonitoring(int, int, double, double) override {}
    void DrawWindow() override;
    void MouseWheel(short delta, short x, short y) override;
    void DialogCallback() override;
    void midiCallback(unsigned int message) override;

    void HideWindow();
    void CheckMenu();
    // Paste of the copied strip onto the paste target, and delete of the
    // selected strip.
    void Copy();
    void Delete();
    // Applies submixView to the channel strips.
    void SetBusMode();

    // Layout: which strips exist, their places, the document size.
    int visible(int index, int row);
    void MixerInit();
    void ResizeWindow();
    void ChangeView();
    // Shown rows among inputs, playbacks and (cards with output meters) outputs;
    // the upper panel half is live from one, the lower from two.
    int panelRows();
    // Name tables of the card type; an index past the last row reads row 0.
    const char* GetBusText(int bus);
    const char* GetBusText2(int output);
    const char* GetInputText(int input);
    // The interface-group table of the card type and speed mode: 28 entries, 1
    // where a row position begins a group.
    const int32_t* GetRaster();

    // Mix files. n is 0 for a file chosen in a dialog, 1..8 for a preset and
    // 9 for the default file. OpenFile yields 0 only for a cancelled dialog.
    int OpenFile(int n, bool defaults);
    int _OpenFile(int n);
    void SaveFile(int n);
    void _SaveFile();
    // The default file, "Ignore Position" and "Link Faders".
    void SaveDefault();
    // Window titles naming the loaded file or preset.
    void SetWindowTitle();
    // Preset bundles through the file dialogs.
    void SavePresets();
    void OpenPresets();

    // Stores gain at cross-point i and writes what the monitoring rules make
    // of it; muteState 1 writes 0.
    void WriteVolume(int i, int gain, int muteState);
    // Stores gain, keeping the phase bit of the word it replaces.
    void UpdateVolume(int i, int gain);
    // Re-writes the 104 cross-points of a stereo bus 0..13.
    void UpdateOutputBus(int bus);
    void UpdateAll();
    // The monitoring rules for one gain: solo, talkback, listenback, dim.
    int dimVol(int i, int gain);
    int GetBusIndex(int n);
    // Between input channels and the places of the shown inputs in the
    // Preferences pop-ups; 26 is none.
    int InputToIndex(int n);
    int IndexToInput(int input);

    // The control surface (mixer/remote/SurfaceMapping.cpp): a bank of 8
    // strips lies on its 8 channels; what it sends moves them, and their
    // faders, rings, LEDs and texts go back while this is the active card.
    void SetMarker();
    void init_controller();
    void UpdateMidiMarker();
    void draw_volume(int strip);
    void move_fader(int strip, double position);
    void vpot_led(int strip, int pan);
    void led(int strip, int base, int state);
    void button_led(int note, int state);
    // The n-th bank strip (shown and enabled, in index order); 80 for none.
    int GetIndex(int n);
    // Bank strips among the inputs: the step of Track and Send.
    int NumInputs();
    // The highest bank offset for the card type, speed mode and 4830 status.
    int MaxIndex();
    // The application came to the front (true) or left it.
    void Activate(bool active);
    void init_display(int strip);

    int32_t showInputs = 1;
    int32_t showPlaybacks = 1;
    int32_t showOutputs = 1;
    int32_t submixView = 0;
    int8_t submixBus = 0;
    int32_t writeMode = kWriteNormal;
    int32_t modified = 0;
    int32_t storeMode = 0;
    // Meter bits and the bits only the mix file keeps; the first load sets it
    // (a default file of unknown version keeps this).
    uint32_t options = kDefaultOptions;
    MONITOR_SETTINGS monitor = {};
    MONITOR_SETTINGS monitorApplied = {};
    int32_t currentPreset = 0;
    int32_t ticks = 0;
    int32_t fitWidth = 0;
    int32_t numCards = 0;
    int32_t card = 0;
    slider sliders[kStrips];
    button buttons[kButtons];
    std::unique_ptr<MixerMatrix> matrix;
    CHardware hardware;
    CFile file;
    int32_t loadDefaults = 0;
    char stripNames[kStrips][kNameSize] = {};
    char presetNames[kPresets][kNameSize] = {};
    int32_t lastFile = 0;
    PEAK_RMS_LEVEL levels = {};
    int32_t selectedStrip = -1;
    int32_t copySource = -1;
    int32_t pasteTarget = -1;
    int32_t monitorSlot = 0;
    int32_t surfaceShift = 0;
    int32_t lockSent = 0;

private:
    void readMeters();
    // visit(strip) for the strips of each shown row in the order inputs,
    // playbacks, outputs; with allOutputs for every output strip, shown row
    // or not.
    template <typename Visit>
    void forRows(bool allOutputs, Visit visit)
    {
        if (showInputs)
            for (int s = 0; s < 26; s++)
                visit(sliders[s]);
        if (showPlaybacks)
            for (int s = 26; s < kChannelStrips; s++)
                visit(sliders[s]);
        if (showOutputs || allOutputs)
            for (int s = kFirstOutputStrip; s < kStrips; s++)
                visit(sliders[s]);
    }
};

// A stored gain word as written: a phase-inverted gain becomes negative.
int getVol(int word);
