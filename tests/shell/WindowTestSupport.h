/*
 * Lets tests drive a real shell window and compare the virtual calls that result. ShownWindow
 * opens the shared nib and pictures, creates a RecordingWindow, gives it a fixed geometry and
 * shows it. Its mouse and wheel helpers then send Qt events to the native window, and what reaches
 * the CWindow overrides is collected in calls. The nib must be open before a window is created,
 * and queued Qt work is drained after showing and after destroying one.
 */
#pragma once
// A window of the mixer's nib that records every virtual call it gets, and
// the nib and pictures opened as the shell opens them.
#include "carbon/Carbon.h"
#include "carbon/ControlRef.h"
#include "carbon/MenuRef.h"
#include "carbon/WindowRef.h"
#include "carbon/WindowView.h"
#include "mixer/shell/CWindow.h"
#include "mixer/shell/main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cstring>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Call {
    std::string what;
    int a = 0;
    int b = 0;
    int c = 0;
    // Compares all four fields, so arguments a call does not have must stay 0: {"MouseDown", 10,
    // 20} matches a record whose c is 0.
    bool operator==(const Call&) const = default;
};

// Lets GoogleTest print a differing call readably instead of as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << call.what << "(" << call.a << ", " << call.b << ", " << call.c << ")";
}

class RecordingWindow : public CWindow {
public:
    // Create runs in the body, when the members exist and the overrides below are in force, so
    // virtual calls it makes are recorded too.
    explicit RecordingWindow(int kind = kMixerWindowKind, const char* card = "A") { Create(kind, card); }

    // Records 1 when the window's port is the current one at the time of the call, otherwise 0.
    void Timer() override { record("Timer", currentIsWindowPort()); }
    void MenuBar(int command) override { record("MenuBar", command); }
    void KeyDown(char c) override { record("KeyDown", c); }
    void MouseDown(int x, int y) override { record("MouseDown", x, y); }
    void RMouseDown(int x, int y) override { record("RMouseDown", x, y); }
    void MouseUp() override { record("MouseUp"); }
    void MouseMove(short x, short y) override { record("MouseMove", x, y); }
    // Paints are counted apart from calls, so a repaint does not upset a comparison of the
    // recorded list. A test can set paint to draw or check something while painting.
    void Paint() override
    {
        ++paints;
        if (paint)
            paint();
    }
    void EndSession() override { record("EndSession"); }
    void MouseWheel(short delta, short x, short y) override { record("MouseWheel", delta, x, y); }
    void midiCallback(unsigned int message) override { record("midiCallback", int(message)); }
    // Rounds toward zero to a multiple of roundX: with 10, 37 gives 30 and -37 gives -30. The
    // default 0 leaves v alone and avoids a division by zero.
    int RoundX(int v) override { return roundX ? v / roundX * roundX : v; }
    int RoundY(int v) override { return roundY ? v / roundY * roundY : v; }

    bool currentIsWindowPort() const
    {
        GrafPtr port = nullptr;
        GetPort(&port);
        return port == GetWindowPort(window);
    }

    std::vector<Call> calls;
    int paints = 0;
    std::function<void()> paint;
    int roundX = 0;
    int roundY = 0;

private:
    void record(const char* what, int a = 0, int b = 0, int c = 0) { calls.push_back({what, a, b, c}); }
};

// The user clicks the window's close box.
inline void closeWindow(WindowRef window)
{
    EventRef close = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, kEventAttributeNone, &close);
    SendEventToEventTarget(close, GetWindowEventTarget(window));
    ReleaseEvent(close);
}

// Runs queued Qt work (deleteLater, queued calls) without waiting.
inline void drainQtEvents()
{
    // Deferred deletions are sent explicitly, because processEvents alone does not carry them out
    // when no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The nib and the pictures, open for the whole test program.
inline void openShellResources()
{
    // nibRef doubles as the mark that the resources are open, so every fixture may call this.
    if (nibRef)
        return;
    ASSERT_EQ(CreateNibReference(CFSTR("main"), &nibRef), noErr);
    Str255 geneva;
    CopyCStringToPascal("Geneva", geneva);
    GetFNum(geneva, &font);
    ASSERT_TRUE(LoadPictures());
}

// The menu bar's item of a command; null when it has none.
inline QAction* menuBarItem(UInt32 command)
{
    MenuRef menu = nullptr;
    MenuItemIndex index = 0;
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &index) != noErr)
        return nullptr;
    // Menu item indexes count from 1 and Qt's actions from 0: item 1 is actions()[0].
    return tw::qmenuOf(menu)->actions()[index - 1];
}

// A window of the nib "main", hidden.
inline WindowRef nibWindow(const char* name)
{
    WindowRef window = nullptr;
    CFStringRef cfName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingASCII);
    EXPECT_EQ(CreateWindowFromNib(nibRef, cfName, &window), noErr) << name;
    CFRelease(cfName);
    return window;
}

// A shown window with a document of docW x docH, its content at (100, 80)
// and a client area of clientW x clientH.
class ShownWindow : public testing::Test {
protected:
    void SetUp() override
    {
        openShellResources();
        window = std::make_unique<RecordingWindow>(kind());
        place(window.get());
    }
    // The window goes first, so that the drain also finishes deletions its destruction has queued.
    void TearDown() override
    {
        window.reset();
        drainQtEvents();
    }
    // Override this to test another kind of window; SetUp calls it after construction, so the
    // override takes effect.
    virtual int kind() const { return kMixerWindowKind; }

    // The geometry is set before UpdateWindow and ShowWindow so that the window appears with it.
    // By default the document exceeds the client area by 608 pixels across and 414 down, which
    // leaves room to scroll both ways.
    void place(CWindow* w, int docW = 1008, int docH = 714, int clientW = 400, int clientH = 300)
    {
        w->docWidth = docW;
        w->docHeight = docH;
        w->clientWidth = clientW;
        w->clientHeight = clientH;
        w->left = 100;
        w->top = 80;
        w->hidden = 0;
        w->UpdateWindow();
        ShowWindow(w->window);
        drainQtEvents();
    }

    QWidget* top() { return tw::widgetOf(window->window); }
    QWidget* content() { return tw::contentOf(top()); }

    // at is in window-content coordinates.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(content()->mapTo(top(), at)), QPointF(content()->mapToGlobal(at)), button,
                          held, Qt::NoModifier);
        QCoreApplication::sendEvent(top()->windowHandle(), &event);
    }
    // angleY is in eighths of a degree, so 120 is one notch of a common wheel; positive turns away
    // from the user.
    void wheel(QPoint at, int angleY)
    {
        QWheelEvent event(QPointF(content()->mapTo(top(), at)), QPointF(content()->mapToGlobal(at)), QPoint(),
                          QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(top()->windowHandle(), &event);
    }

    std::unique_ptr<RecordingWindow> window;
};
