/*
 * Connects a nib window and its two scroll bars to the virtual methods of the derived windows.
 * Carbon comes in through three plain functions: EventHandler leads to DispatchEvent,
 * LiveScrollProc to liveScroll and TimerAction to Timer. Mouse positions go from global to client
 * to document coordinates by way of left, top, hPos and vPos. Mouse, scroll and timer work runs
 * between GetContext and ReleaseContext, so that the window's port and a clip to its client area
 * are in force meanwhile.
 */
#include "mixer/shell/CWindow.h"

#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const EventTypeSpec kWindowEvents[] = {
    {kEventClassWindow, kEventWindowClose},        {kEventClassWindow, kEventWindowDrawContent},
    {kEventClassWindow, kEventWindowBoundsChanged}, {kEventClassMouse, kEventMouseMoved},
    {kEventClassMouse, kEventMouseDown},           {kEventClassMouse, kEventMouseUp},
    {kEventClassMouse, kEventMouseDragged},        {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassWindow, kEventWindowActivated},
};

// The commands a window passes to MenuBar.
const UInt32 kMenuCommands[] = {'abou', 'copy', 'dele', 'dmid', 'emid', 'flas', 'igno', 'inpu',
                                'link', 'matx', 'mixe', 'mspr', 'open', 'oppr', 'outp', 'past',
                                'play', 'pref', 'prf2', 'sapr', 'subm', 'svas'};

// Virtual key codes of the digits 1 to 8: main row, then keypad.
const UInt32 kDigitKeys[2][8] = {{18, 19, 20, 21, 23, 22, 26, 28}, {83, 84, 85, 86, 87, 88, 89, 91}};

// Arrow steps of the live scroll, in pixels.
constexpr int kHorizontalStep = 32;
constexpr int kVerticalStep = 12;
// The matrix window's label column and row stay put while it scrolls.
constexpr int kMatrixLabelWidth = 32;
constexpr int kMatrixLabelHeight = 12;

// Carbon counts intervals in seconds: the first call comes after 0.1, then about 33 follow each
// second.
constexpr EventTimerInterval kTimerDelay = 0.1;
constexpr EventTimerInterval kTimerInterval = 0.03;

// Both key rows give the same digit, so 23 and 87 are both 5; 0 means no digit key.
int digitOfKey(UInt32 keyCode)
{
    for (const auto& row : kDigitKeys)
        for (int d = 0; d < 8; ++d)
            if (row[d] == keyCode)
                return d + 1;
    return 0;
}

void setScrollBar(ControlRef bar, int maximum, int value, int view, int h, int v, int width, int height)
{
    // The limits go first, because a control pins a new value to the limits it has at that moment.
    SetControl32BitMinimum(bar, 0);
    SetControl32BitMaximum(bar, maximum);
    SetControl32BitValue(bar, value);
    SetControlViewSize(bar, view);
    MoveControl(bar, SInt16(h), SInt16(v));
    SizeControl(bar, SInt16(width), SInt16(height));
    Draw1Control(bar);
}

// The scroll target of a part code; an unknown part scrolls to the start.
int scrollTarget(int part, int pos, int step, int page, ControlRef bar)
{
    switch (part) {
    case kControlUpButtonPart:
        return pos - step;
    case kControlDownButtonPart:
        return pos + step;
    case kControlPageUpPart:
        return pos - page;
    case kControlPageDownPart:
        return pos + page;
    case kControlIndicatorPart:
        return GetControl32BitValue(bar);
    default:
        return 0;
    }
}

} // namespace

CWindow::CWindow()
    : window(nullptr), hScroll(nullptr), vScroll(nullptr), timer(nullptr), hPos(0), clientWidth(0), hMax(0), vPos(0),
      clientHeight(0), vMax(0), docWidth(0), docHeight(0), left(0), top(0), outerWidth(kScrollBarSize),
      outerHeight(kScrollBarSize), hidden(1), windowKind(0), mouseX(0), mouseY(0), cardName{}
{
    // nibRef must be open by now, as the window and both scroll bars come from it.
    CreateWindowFromNib(nibRef, CFSTR("MainWindow"), &window);
    InstallWindowEventHandler(window, NewEventHandlerUPP(EventHandler), std::size(kWindowEvents), kWindowEvents, this,
                              nullptr);
    ControlID id = {'TVAX', 100};
    GetControlByID(window, &id, &hScroll);
    id.id = 101;
    GetControlByID(window, &id, &vScroll);
    SetControlAction(hScroll, NewControlActionUPP(LiveScrollProc));
    SetControlAction(vScroll, NewControlActionUPP(LiveScrollProc));
}

CWindow::~CWindow() { DisposeWindow(window); }

// Has to come before Show, which builds its preference key from the kind and name set here.
void CWindow::Create(int kind, const char* name)
{
    windowKind = kind;
    std::snprintf(cardName, sizeof cardName, "%s", name);
    char title[96];
    std::snprintf(title, sizeof title, kind == kMixerWindowKind ? "TVAX Mixer (%s) %s" : "TVAX Matrix (%s) %s",
                  cardName, " ");
    SetTitle(title);
}

void CWindow::SetTitle(const char* text)
{
    // Preset and file names may hold any Mac Roman character.
    CFStringRef title = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman);
    if (!title)
        return;
    SetWindowTitleWithCFString(window, title);
    CFRelease(title);
}

// The client size is settled first, because the outer size, the scroll limits and the bars all
// follow from it. With a document 1000 wide and a client of 600, hMax is 400 and an hPos of 500
// drops to 400. The limit of 0 covers a RoundX or RoundY that rounds up past the document.
void CWindow::UpdateWindow()
{
    clientWidth = RoundX(std::min(docWidth, clientWidth));
    clientHeight = RoundY(std::min(docHeight, clientHeight));
    outerWidth = clientWidth + kScrollBarSize;
    outerHeight = clientHeight + kScrollBarSize;
    // As unsigned, a negative position becomes a huge number, so one test catches both ends: -1
    // and 5000 both become 0.
    if (uint32_t(left) > 4096)
        left = 0;
    if (uint32_t(top) > 2048)
        top = 0;
    MoveWindow(window, SInt16(left), SInt16(top), false);
    SizeWindow(window, SInt16(outerWidth), SInt16(outerHeight), false);
    hMax = std::max(docWidth - clientWidth, 0);
    hPos = std::min(hPos, hMax);
    vMax = std::max(docHeight - clientHeight, 0);
    vPos = std::min(vPos, vMax);
    setScrollBar(hScroll, hMax, hPos, clientWidth, 0, clientHeight, clientWidth, kScrollBarSize);
    setScrollBar(vScroll, vMax, vPos, clientHeight, clientWidth, 0, kScrollBarSize, clientHeight);
}

// noErr ends the event here; eventNotHandledErr lets the handlers behind this one, such as the
// standard window handler, act on it too.
OSStatus CWindow::DispatchEvent(EventRef event)
{
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassWindow) {
        switch (kind) {
        case kEventWindowClose:
            // Consumed, so that the standard handler does not dispose of the window while this
            // object still uses it.
            MenuBar('quit');
            return noErr;
        case kEventWindowDrawContent:
            Paint();
            return noErr;
        case kEventWindowBoundsChanged: {
            UInt32 attributes = 0;
            Rect content = {};
            GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof attributes, nullptr,
                              &attributes);
            GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof content, nullptr,
                              &content);
            if (attributes & kWindowBoundsChangeSizeChanged) {
                // The content bounds include the scroll bars: 655 pixels across leave a client
                // width of 640.
                clientWidth = content.right - content.left - kScrollBarSize;
                clientHeight = content.bottom - content.top - kScrollBarSize;
                UpdateWindow();
                const Rect client = {0, 0, SInt16(clientHeight), SInt16(clientWidth)};
                InvalWindowRect(window, &client);
            } else if (attributes & kWindowBoundsChangeOriginChanged) {
                left = content.left;
                top = content.top;
            }
            return eventNotHandledErr;
        }
        case kEventWindowActivated:
            MenuBar(kActivateCommand);
            return eventNotHandledErr;
        default:
            return eventNotHandledErr;
        }
    }
    if (eventClass == kEventClassMouse) {
        // Passed on after use, as the title bar and scroll bars depend on the standard handling.
        mouseEvent(event);
        return eventNotHandledErr;
    }
    if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
        HICommand command = {};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
        if (std::find(std::begin(kMenuCommands), std::end(kMenuCommands), command.commandID) !=
            std::end(kMenuCommands)) {
            MenuBar(int(command.commandID));
            return noErr;
        }
        if (command.commandID == kHICommandQuit) {
            EndSession();
            return eventNotHandledErr;
        }
        if (command.commandID == 'MIDI') {
            midiCallback(command.attributes);
            return noErr;
        }
        return eventNotHandledErr;
    }
    if (eventClass == kEventClassKeyboard && kind == kEventRawKeyDown) {
        UInt32 keyCode = 0;
        GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode);
        // Works from the key code because Option and Control change the character a key gives. The
        // digit 3 becomes command 0x8014 + 3 = 0x8017.
        const int digit = digitOfKey(keyCode);
        if (digit && GetKey(kOptionKey | kControlKey)) {
            MenuBar(kDigitCommand + digit);
            return eventNotHandledErr;
        }
        char character = 0;
        GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &character);
        KeyDown(character);
        return eventNotHandledErr;
    }
    return eventNotHandledErr;
}

void CWindow::mouseEvent(EventRef event)
{
    const UInt32 kind = GetEventKind(event);
    Point where = {};
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
    // Global to client, then to document: with left 100 and hPos 64, a mouse at 350 gives h 250
    // and mouseX 314.
    const SInt16 h = SInt16(where.h - left);
    const SInt16 v = SInt16(where.v - top);
    mouseX = h + hPos;
    mouseY = v + vPos;
    GCONTEXT saved = GetContext();
    switch (kind) {
    case kEventMouseDown:
        // Presses outside the client area, as on a scroll bar, are dropped. Release and movement
        // are not tested, so a drag that leaves the area can still go on and end.
        if (h >= 0 && h < clientWidth && v >= 0 && v < clientHeight) {
            EventMouseButton button = kEventMouseButtonPrimary;
            GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr,
                              &button);
            if (button == kEventMouseButtonSecondary)
                RMouseDown(mouseX, mouseY);
            else
                MouseDown(mouseX, mouseY);
        }
        break;
    case kEventMouseUp:
        MouseUp();
        break;
    case kEventMouseMoved:
    case kEventMouseDragged:
        MouseMove(short(mouseX), short(mouseY));
        break;
    case kEventMouseWheelMoved: {
        SInt32 delta = 0;
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr, &delta);
        MouseWheel(short(delta), short(h + hPos), short(v + vPos));
        break;
    }
    default:
        break;
    }
    ReleaseContext(saved);
}

void CWindow::hLiveScroll(int part) { liveScroll(true, part); }

void CWindow::vLiveScroll(int part) { liveScroll(false, part); }

// pos refers to hPos or vPos itself, so setting it moves the view. The target is clamped after
// rounding, which therefore cannot carry it past the end: at hPos 390 with hMax 400, a step of 32
// gives 422 and, if RoundX leaves that alone, ends at 400.
void CWindow::liveScroll(bool horizontal, int part)
{
    int32_t& pos = horizontal ? hPos : vPos;
    const int client = horizontal ? clientWidth : clientHeight;
    const int label = horizontal ? kMatrixLabelWidth : kMatrixLabelHeight;
    ControlRef bar = horizontal ? hScroll : vScroll;
    int t = scrollTarget(part, pos, horizontal ? kHorizontalStep : kVerticalStep, client, bar);
    t = std::clamp(horizontal ? RoundX(t) : RoundY(t), 0, horizontal ? hMax : vMax);
    if (t == pos)
        return;
    if (part != kControlIndicatorPart)
        SetControl32BitValue(bar, t);
    GCONTEXT saved = GetContext();
    RgnHandle exposed = NewRgn();
    Rect moved = {0, 0, SInt16(clientHeight), SInt16(clientWidth)};
    // Positive when the view goes back towards the start. In a matrix window a forward step of 32
    // gives d = -32 and puts the rectangle's left edge at 32 + 32 = 64.
    const int d = pos - t;
    // In a matrix window the label column (or row) stays where it is.
    if (windowKind == kMatrixWindowKind)
        (horizontal ? moved.left : moved.top) = SInt16(d >= 0 ? label : label - d);
    // Set before Paint, since drawing subtracts the scroll position.
    pos = t;
    ScrollWindowRect(window, &moved, SInt16(horizontal ? d : 0), SInt16(horizontal ? 0 : d), kScrollWindowNoOptions,
                     exposed);
    // The strip to redraw lies at the far edge and is as wide as the step: with clientWidth 640
    // and d = -32 it runs from 608 to 640.
    if (windowKind == kMatrixWindowKind && d < 0) {
        if (horizontal)
            SetRectRgn(exposed, SInt16(clientWidth + d), 0, SInt16(clientWidth), SInt16(clientHeight));
        else
            SetRectRgn(exposed, 0, SInt16(clientHeight + d), SInt16(clientWidth), SInt16(clientHeight));
    }
    // Limits Paint to the exposed part. SetClip copies the region, so exposed still has to be
    // disposed of below.
    SetClip(exposed);
    Paint();
    ReleaseContext(saved);
    DisposeRgn(exposed);
}

// Each call needs exactly one ReleaseContext, which frees the region made here; nested pairs are
// released in reverse order.
GCONTEXT CWindow::GetContext()
{
    GCONTEXT saved = {};
    // The old port is read before the switch and the clip after it, because the clip belongs to
    // the window's port.
    GetPort(&saved.port);
    SetPortWindowPort(window);
    saved.clip = NewRgn();
    GetClip(saved.clip);
    const Rect client = {0, 0, SInt16(clientHeight), SInt16(clientWidth)};
    ClipRect(&client);
    return saved;
}

void CWindow::ReleaseContext(GCONTEXT saved)
{
    // SetClip acts on the current port, so the clip goes back before the port changes.
    SetClip(saved.clip);
    DisposeRgn(saved.clip);
    SetPort(saved.port);
}

void CWindow::Show(bool show)
{
    if (show)
        ShowWindow(window);
    else
        HideWindow(window);
    char key[kRegStringSize];
    std::snprintf(key, sizeof key, windowKind == kMixerWindowKind ? "Mixer (%s)" : "Matrix (%s)", cardName);
    WriteReg(key, hidden == 0 ? 1 : 0);
    // When no window is visible any more, the key of this one is kept as the last.
    if (!any_window_visible())
        WriteReg("last window", key);
}

void CWindow::SetForeground() { SelectWindow(window); }

void CWindow::Topmost(bool) {}

// Repeating a call changes nothing: a second on finds timer set, and off clears it so that a later
// on can install a new one.
void CWindow::SetTimer(bool on)
{
    if (on) {
        if (!timer)
            InstallEventLoopTimer(GetMainEventLoop(), kTimerDelay, kTimerInterval, NewEventLoopTimerUPP(TimerAction),
                                  this, &timer);
        return;
    }
    if (timer)
        RemoveEventLoopTimer(timer);
    timer = nullptr;
}

// A control action gets no user data, so the window is found by comparing the control with both
// bars of each mixer window and its matrix window. A control that matches none is ignored.
void LiveScrollProc(ControlRef control, short part)
{
    for (MixerWindow* mixer : gMixerWindow) {
        if (!mixer)
            continue;
        for (CWindow* window : {static_cast<CWindow*>(mixer), static_cast<CWindow*>(mixer->matrix.get())}) {
            if (!window)
                continue;
            if (control == window->hScroll) {
                window->hLiveScroll(part);
                return;
            }
            if (control == window->vScroll) {
                window->vLiveScroll(part);
                return;
            }
        }
    }
}

OSStatus EventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    return static_cast<CWindow*>(userData)->DispatchEvent(event);
}

void TimerAction(EventLoopTimerRef, void* userData)
{
    auto window = static_cast<CWindow*>(userData);
    // A timer call can come while another port is current, so the window's own is set up for Timer
    // and the previous one put back.
    GCONTEXT saved = window->GetContext();
    window->Timer();
    window->ReleaseContext(saved);
}
