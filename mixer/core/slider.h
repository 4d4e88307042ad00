#pragma once
// One channel strip: strips 0-25 are inputs, 26-51 playbacks, 52-79 outputs.
// A channel strip keeps a fader and a pan per stereo bus (and the pseudo bus
// 14 of the talkback and listenback inputs) and turns them into the two
// cross-point gains of that bus; an output strip's fader scales its row.
#include <cstdint>

class MixerWindow;
class CTip;

constexpr int kStrips = 80;
constexpr int kChannelStrips = 52;
constexpr int kFirstOutputStrip = 52;
constexpr int kBuses = 14;
constexpr int kPseudoBus = 14;

// flags bits
constexpr uint8_t kMuteFlag = 0x01;
constexpr uint8_t kSoloFlag = 0x02;
constexpr uint8_t kSelectedFlag = 0x08;
constexpr uint8_t kRecordFlag = 0x10;
constexpr uint8_t kDragSnapshotFlag = 0x80;

class slider {
public:
    slider();
    ~slider();
    slider(const slider&) = delete;
    slider& operator=(const slider&) = delete;

    void init(int index, int kind, MixerWindow* mixer);

    // Gains
    void set_volume(int b, bool keep);
    int get_volume(int crossPoint);
    double attenuation(int out);
    double _attenuation(int out);
    double get_talkback_volume(int row);

    // Mute and solo
    void get_mute_state(bool& muteMaster, bool& soloMaster, bool& anyMuted, bool& anySoloed);
    void set_mute_state();
    void set_mute();
    void set_solo();
    void draw_mute();
    void draw_solo();

    // Moves
    void move_slider1(short position, bool apply);
    void move_slider1_float(double p, bool apply);
    void move_slider1_int(short position, bool apply);
    void move_slider2(short pan, bool apply);
    void move_fader();
    void vpot(int delta);
    void update_controller();
    void button_up();

    // Shown bus and selection
    void set_bus(char b);
    void set_submix_bus(char b);
    void set_select();

    // Group moves and matrix edits. Levels here are linear: 1.0 is 0 dB,
    // 2.0 the fader's top.
    void move_sliders();
    void set_drag_slider(int out, double g);
    void adm(unsigned char b, double level, double panRatio, bool apply);
    double drag_slider(int out, int dy, double g);
    void set_slider(int out);
    void copy_slider(int from, int to);

    // Place and view (StripView.cpp)
    void set_offset(short x, short y, bool shown, int rowPosition, int matrixIndex, bool disabled);
    bool in_rect(short dx, short dy, short w, short h, short px, short py);
    bool greyed_out();
    void bit_blit(short dx, short dy, short w, short h, int picture, short sx, short sy);
    void DrawText(const char* text, int x, int y, int w, int h, unsigned colour, bool truncate);
    void paint();
    void draw_bus();
    void draw_volume(bool volume);
    void draw_text();
    void draw_fader_knob(short from, short to);
    void draw_pan_knob(short from, short to);
    void draw_mute_button();
    void draw_solo_button();
    // Names; out holds at least 80 characters.
    void get_bus_text2(char* out);
    void get_bus_text(unsigned char bus, char* out);
    void copy_menu();
    void paste_menu(bool enable);

    // Level meter (LevelMeter.cpp)
    void level_meter(int peak, long long rms);
    int LogToHeight(double dB);
    void draw_peak(double dB, bool over);

    // Mouse (StripMouse.cpp)
    void button_down(short px, short py);
    void rbutton_down(short px, short py);
    void mouse_move(short px, short py);
    void mouse_wheel(short delta, short px, short py);

    // Matrix window cells of bus b, while the matrix window is shown.
    void UpdateMatrix(char b);

    int16_t x = 0;
    int32_t peakMarkerHeight = 0;
    int32_t barHeight = 0;
    int32_t draggingFader = 0;
    int32_t draggingPan = 0;
    int16_t grabCoord = 0;
    int16_t grabValue = 0;
    int16_t grabOffset = 0;
    int16_t meterTop = 0;
    int16_t height = 0;
    int16_t trackY = 0;
    int16_t valueY = 0;
    int16_t nameY = 0;
    int16_t background = 0;
    int32_t meterRedraw = 0;
    double peakLevel = 1000.0;
    double shownLevel = 1000.0;
    double lowestLevel = 1000.0;
    double rmsLevel = 1000.0;
    int32_t meterTicks = 0;
    int32_t overShown = 0;
    MixerWindow* mixer = nullptr;
    uint8_t bus = 0;
    uint8_t otherBus = 0;
    int32_t index = 0;
    int16_t y = 0;
    uint8_t flags = 0;
    int32_t shown = 0;
    int32_t disabled = 0;
    int16_t kind = 0;
    int32_t rowPosition = 0;
    int32_t matrixIndex = 0;
    int16_t pos[15] = {};
    double posNorm[15] = {};
    double gain[15] = {};
    int16_t pan[15] = {};
    int32_t muteState = 0;
    int32_t rightDrag = 0;
    CTip* tip = nullptr;
    int32_t showVolume = 1;
    int32_t marker = 0;
    char valueText[32] = {};
    int32_t soloState = 0;

    // Mix file: the strip's 64-byte block, or the factory routing while the
    // window loads no file.
    void open();
    void save();

private:
    slider& partner();
    // The factory routing of this strip and the window's submix bus; gives
    // the strip's own bus.
    int factory_routing();
    // A press or drag of this strip also moves its stereo partner.
    bool linked_press();
    bool pair_selected();
    bool on_fader(short px, short py);
    bool on_pan(short px, short py);
    void fader_press(short px, short py);
    void pan_press(short px);
    // The pop-up of the buses this strip can show.
    void bus_popup(short px, short py);
};
