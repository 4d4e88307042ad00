#pragma once
// The base of the mixer's two kinds of window, a card's mixer window and its
// matrix window: the nib window with its two scroll bars, a document seen
// through the client area, the window's Carbon events turned into virtual
// calls in document coordinates, the repeating timer, and the drawing, menu
// and dialog services the windows, strips and buttons share.
#include "carbon/Carbon.h"
#include "deviceif/DriverInterface.h"
#include "quickdraw/QuickDraw.h"

#include <cstdint>

// Width of the vertical scroll bar and height of the horizontal one.
constexpr int kScrollBarSize = 15;
// The two kinds of window.
constexpr int kMixerWindowKind = 1;
constexpr int kMatrixWindowKind = 2;

// Commands the window layer makes itself: the window was activated, and
// Option or Control with a digit 1 to 8 (kDigitCommand + digit).
constexpr int kActivateCommand = 0x800C;
constexpr int kDigitCommand = 0x8014;

// Ids of the modal dialogs.
constexpr int kLevelSetupDialog = 1009;
constexpr int kPreferencesDialog = 1014;
constexpr int kEditNameDialog = 33003;

// The drawing state saved while a window draws: the port that was current
// and a copy of the window port's clip region, which ReleaseContext frees.
struct GCONTEXT {
    GrafPtr port;
    RgnHandle clip;
};

class CWindow {
public:
    CWindow();
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    virtual void Timer() {}
    virtual void MenuBar(int command) {}
    virtual void KeyDown(char c) {}
    virtual void MouseDown(int x, int y) {}
    virtual void RMouseDown(int x, int y) {}
    virtual void MouseUp() {}
    virtual void MouseMove(short x, short y) {}
    virtual void Paint() {}
    virtual void EndSession() {}
    virtual void AsioDirectMonitoring(int, int, double, double) {}
    virtual void DrawWindow() {}
    virtual void MouseLeave() {}
    virtual int RoundX(int v) { return v; }
    virtual int RoundY(int v) { return v; }
    virtual void MouseWheel(short delta, short x, short y) {}
    virtual void DialogCallback() {}
    virtual void midiCallback(unsigned int message) {}

    // Kind 1 (mixer) or 2 (matrix), and the title of the card's window.
    void Create(int kind, const char* cardName);
    void SetTitle(const char* text);
    // Fits the client area to the document, places and sizes the window and
    // sets both scroll bars.
    void UpdateWindow();
    OSStatus DispatchEvent(EventRef event);
    // Scroll by one scroll-bar part code.
    void hLiveScroll(int part);
    void vLiveScroll(int part);
    // Drawing into the window's port, clipped to the client area.
    GCONTEXT GetContext();
    void ReleaseContext(GCONTEXT saved);
    // hidden must already hold the new state.
    void Show(bool show);
    void SetForeground();
    void Topmost(bool);
    void SetTimer(bool on);

    // Drawing, menus and the dialog frame (CWindowDrawing.cpp). Positions
    // are document coordinates.
    void CopyBitMap(int x, int y, int w, int h, int srcX, int srcY, int picture);
    void DrawText(const char* text, int x, int y, int w, int h, unsigned int colour, bool truncate);
    void CheckMenuItem(int command, bool check);
    void ModifyMenu(int command, bool enable, const char* text);
    // The chosen item 1..count, or 0.
    int PopupMenu(int count, const char** texts, bool* marked, int dx, int dy);
    void Dialog(int id, void* data);

    WindowRef window;
    ControlRef hScroll;
    ControlRef vScroll;
    EventLoopTimerRef timer;
    int32_t hPos;
    int32_t clientWidth;
    int32_t hMax;
    int32_t vPos;
    int32_t clientHeight;
    int32_t vMax;
    int32_t docWidth;
    int32_t docHeight;
    int32_t left;
    int32_t top;
    int32_t outerWidth;
    int32_t outerHeight;
    int32_t hidden;
    int32_t windowKind;
    int32_t mouseX;
    int32_t mouseY;

private:
    void mouseEvent(EventRef event);
    void liveScroll(bool horizontal, int part);
    // The card's name, for the window's preference key.
    char cardName[kCardNameSize];
};

OSStatus EventHandler(EventHandlerCallRef, EventRef event, void* userData);
void LiveScrollProc(ControlRef control, short part);
void TimerAction(EventLoopTimerRef, void* userData);
