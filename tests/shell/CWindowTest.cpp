// The window base class: the nib window, fitting it to its document, the
// events it turns into virtual calls, live scrolling, the drawing context,
// showing, and the timer on a driven clock.
#include "WindowTestSupport.h"

#include "carbon/KeyCodes.h"
#include "mach/HostClock.h"
#include "mixer/core/KeyState.h"
#include "mixer/shell/Preferences.h"

#include <QScrollBar>

#include <cstring>

namespace {

// Goes through the Qt widget behind the control, so geometry and range are read from what is on
// screen and not from the window's own fields. The cast gives null for a control that is not a
// scroll bar.
QScrollBar* bar(ControlRef control) { return qobject_cast<QScrollBar*>(tw::widgetOf(control)); }

// The caller owns the event and must release it. HICommand starts with the attributes and then the
// id, so the initializer runs in the opposite order to the parameters here. The menu reference
// stays null, as for a command that came from no menu.
EventRef commandEvent(UInt32 id, UInt32 attributes = 0)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event);
    HICommand command = {attributes, id, {nullptr, 0}};
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    return event;
}

// Key code and character travel as separate parameters, so a test can pair the same digit with the
// main row or the keypad: 23 and 87 both go with '5'. The caller releases the event.
EventRef keyEvent(UInt32 keyCode, char character)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeNone, &event);
    SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
    SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    return event;
}

EventRef windowEvent(UInt32 kind)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kind, 0, kEventAttributeNone, &event);
    return event;
}

// The test's stand for the keyboard: a case stores its modifier here, and the reader below answers
// 1 or 0 for the mask it is asked about. It must be set before the event is dispatched.
int heldKeys = 0;
int readHeldKeys(int mask) { return (heldKeys & mask) != 0; }

} // namespace

// A window is complete once constructed, but nothing shows until Show is called, so hidden and the
// real visibility have to agree from the start. The title takes its prefix from the window kind
// and the name from the second argument, with two spaces at the end that belong to the expected
// text.
TEST(CWindowMade, HiddenFromTheNibWithBothScrollBars)
{
    openShellResources();
    RecordingWindow window(kMixerWindowKind, "Studio A");
    ASSERT_NE(window.window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window.window));
    ASSERT_NE(window.hScroll, nullptr);
    ASSERT_NE(window.vScroll, nullptr);
    EXPECT_EQ(bar(window.hScroll)->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar(window.vScroll)->orientation(), Qt::Vertical);
    EXPECT_EQ(window.hidden, 1);
    EXPECT_EQ(window.timer, nullptr);
    EXPECT_EQ(window.hPos, 0);
    EXPECT_EQ(window.vPos, 0);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.windowKind, kMixerWindowKind);
    EXPECT_EQ(tw::widgetOf(window.window)->windowTitle(), "TVAX Mixer (Studio A)  ");

    RecordingWindow matrix(kMatrixWindowKind, "Studio A");
    EXPECT_EQ(tw::widgetOf(matrix.window)->windowTitle(), "TVAX Matrix (Studio A)  ");
    // SetTitle takes Mac Roman bytes: 0x8E is e acute, which is C3 A9 in UTF-8. Passing the byte
    // through unconverted would fail the comparison.
    matrix.SetTitle("Preset \x8E 1");
    EXPECT_EQ(tw::widgetOf(matrix.window)->windowTitle(), QString::fromUtf8("Preset \xC3\xA9 1"));
}

class Fitting : public ShownWindow {};

// The document here is 1008 by 714. Each scroll range is the part that does not fit: 1008 - 400 =
// 608 across and 714 - 300 = 414 down. The bars lie outside the client area and add 15 pixels each
// way, which makes the outer size 415 by 315. The page step equals the visible extent.
TEST_F(Fitting, TheClientAreaShowsPartOfTheDocumentWithScrollBarsAroundIt)
{
    EXPECT_EQ(window->clientWidth, 400);
    EXPECT_EQ(window->clientHeight, 300);
    EXPECT_EQ(window->outerWidth, 415);
    EXPECT_EQ(window->outerHeight, 315);
    EXPECT_EQ(content()->size(), QSize(415, 315));
    EXPECT_EQ(content()->mapToGlobal(QPoint(0, 0)), QPoint(100, 80));
    EXPECT_EQ(window->hMax, 608);
    EXPECT_EQ(window->vMax, 414);
    QScrollBar* h = bar(window->hScroll);
    EXPECT_EQ(h->geometry(), QRect(0, 300, 400, 15));
    EXPECT_EQ(h->maximum(), 608);
    EXPECT_EQ(h->pageStep(), 400);
    QScrollBar* v = bar(window->vScroll);
    EXPECT_EQ(v->geometry(), QRect(400, 0, 15, 300));
    EXPECT_EQ(v->maximum(), 414);
    EXPECT_EQ(v->pageStep(), 300);
}

// UpdateWindow has to cut the client size before it works out the scroll ranges. With 504 by 208
// the whole document fits, so the range falls to 0 and the old position of 500 is pulled back with
// it. The content is then 504 + 15 by 208 + 15.
TEST_F(Fitting, ADocumentSmallerThanTheClientAreaShrinksTheWindow)
{
    window->hPos = 500;
    window->docWidth = 504;
    window->docHeight = 208;
    window->clientWidth = 1000;
    window->clientHeight = 700;
    window->UpdateWindow();
    EXPECT_EQ(window->clientWidth, 504);
    EXPECT_EQ(window->clientHeight, 208);
    EXPECT_EQ(window->hMax, 0);
    EXPECT_EQ(window->hPos, 0);
    EXPECT_EQ(content()->size(), QSize(519, 223));
}

// The two coordinates are judged separately: a bad left becomes 0 while a good top stays, and the
// reverse. The limits themselves are still accepted, 4096 across and 2048 down; one more, or
// anything negative, is replaced.
TEST_F(Fitting, AStoredPositionOffTheScreenIsReplacedByTheCorner)
{
    struct Case {
        int left, top, wantLeft, wantTop;
    };
    const Case cases[] = {{4096, 2048, 4096, 2048}, {4097, 10, 0, 10}, {10, 2049, 10, 0}, {-5, 10, 0, 10},
                          {10, -1, 10, 0},          {30, 44, 30, 44}};
    // Hidden, so that no window system moves it back onto the screen.
    RecordingWindow hidden;
    // Client area and document get the same size, so UpdateWindow has nothing to shrink and only
    // the corner can change.
    hidden.docWidth = hidden.clientWidth = 300;
    hidden.docHeight = hidden.clientHeight = 200;
    for (const Case& c : cases) {
        // Both coordinates are set for each case, since one window serves them all and
        // UpdateWindow overwrites what it rejects.
        hidden.left = c.left;
        hidden.top = c.top;
        hidden.UpdateWindow();
        EXPECT_EQ(hidden.left, c.wantLeft) << c.left;
        EXPECT_EQ(hidden.top, c.wantTop) << c.top;
    }
    window->left = 60;
    window->top = 50;
    window->UpdateWindow();
    // The move comes back as window events, which also write left and top. Draining them first
    // shows that the round trip leaves 60 in place.
    drainQtEvents();
    EXPECT_EQ(content()->mapToGlobal(QPoint(0, 0)), QPoint(60, 50));
    EXPECT_EQ(window->left, 60);
}

// SizeWindow sets the outer size, so the client area is what remains after the 15 pixel bars: 300
// by 215 gives 285 by 200, and the horizontal range grows to 1008 - 285 = 723. The events are
// drained after each call because the window learns its new size or place from them.
TEST_F(Fitting, ResizingChangesTheClientAreaAndMovingTheCorner)
{
    window->paints = 0;
    SizeWindow(window->window, 300, 215, false);
    drainQtEvents();
    EXPECT_EQ(window->clientWidth, 285);
    EXPECT_EQ(window->clientHeight, 200);
    EXPECT_EQ(window->hMax, 1008 - 285);
    EXPECT_EQ(bar(window->hScroll)->geometry(), QRect(0, 200, 285, 15));
    EXPECT_EQ(window->left, 100) << "a size change keeps the corner";
    EXPECT_GE(window->paints, 1) << "the client area is drawn again";

    // A request past the document is cut back: 1400 - 15 would be 1385, but the client area stops
    // at 1008 and the content follows at 1008 + 15 = 1023.
    SizeWindow(window->window, 1400, 900, false);
    drainQtEvents();
    EXPECT_EQ(window->clientWidth, 1008) << "never wider than the document";
    EXPECT_EQ(content()->width(), 1023);

    MoveWindow(window->window, 140, 90, false);
    drainQtEvents();
    EXPECT_EQ(window->left, 140);
    EXPECT_EQ(window->top, 90);
    EXPECT_EQ(window->clientWidth, 1008);
}

class Dispatch : public ShownWindow {};

// The close event turns into the quit command for MenuBar, and the window stays up until something
// acts on that command. Activation is reported to MenuBar too, yet returns eventNotHandledErr so
// that other handlers still see it. Drawing is answered in full with noErr and one paint.
TEST_F(Dispatch, WindowEventsBecomeVirtualCalls)
{
    window->calls.clear();
    EventRef close = windowEvent(kEventWindowClose);
    // Sent through the window's event target, so the installed handler is exercised as well; the
    // later events call DispatchEvent directly.
    EXPECT_EQ(SendEventToEventTarget(close, GetWindowEventTarget(window->window)), noErr);
    ReleaseEvent(close);
    drainQtEvents();
    EXPECT_TRUE(IsWindowVisible(window->window)) << "the close box does not close it";
    EventRef activated = windowEvent(kEventWindowActivated);
    EXPECT_EQ(window->DispatchEvent(activated), eventNotHandledErr);
    ReleaseEvent(activated);
    EXPECT_EQ(window->calls, (std::vector<Call>{{"MenuBar", 'quit'}, {"MenuBar", kActivateCommand}}));

    window->paints = 0;
    EventRef draw = windowEvent(kEventWindowDrawContent);
    EXPECT_EQ(window->DispatchEvent(draw), noErr);
    ReleaseEvent(draw);
    EXPECT_EQ(window->paints, 1);
}

// A forwarded command is consumed with noErr, and its four-character code arrives in MenuBar as an
// int. Quit differs: it calls EndSession and still returns eventNotHandledErr, leaving the event
// for the next handler. Ids the window does not know cause no call at all.
TEST_F(Dispatch, CommandsOfTheMenuGoToMenuBarAndQuitToEndSession)
{
    const UInt32 forwarded[] = {'abou', 'copy', 'dele', 'dmid', 'emid', 'flas', 'igno', 'inpu', 'link', 'matx', 'mixe',
                                'mspr', 'open', 'oppr', 'outp', 'past', 'play', 'pref', 'prf2', 'sapr', 'subm', 'svas'};
    for (UInt32 id : forwarded) {
        window->calls.clear();
        EventRef event = commandEvent(id);
        EXPECT_EQ(window->DispatchEvent(event), noErr);
        ReleaseEvent(event);
        EXPECT_EQ(window->calls, (std::vector<Call>{{"MenuBar", int(id)}}));
    }
    struct Case {
        UInt32 id;
        OSStatus result;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {'quit', eventNotHandledErr, {{"EndSession"}}},
        {'MIDI', noErr, {{"midiCallback", 0x7F2A90}}},
        {'xyzw', eventNotHandledErr, {}},
        {'ok  ', eventNotHandledErr, {}},
    };
    for (const Case& c : cases) {
        window->calls.clear();
        // The attributes field doubles as a payload for 'MIDI', which hands it to midiCallback
        // unchanged. The same value goes with the other ids to show that it has no effect on them.
        EventRef event = commandEvent(c.id, 0x7F2A90);
        EXPECT_EQ(window->DispatchEvent(event), c.result);
        ReleaseEvent(event);
        EXPECT_EQ(window->calls, c.calls);
    }
}

// With Option or Control held, the digits 1 to 8 become the commands 0x8015 to 0x801C, so '5'
// gives 0x8015 + 4 = 0x8019. The digits 0 and 9, letters, and digits with no modifier stay
// ordinary keys. Either way the result is eventNotHandledErr, so the key travels on after the
// call.
TEST_F(Dispatch, OptionOrControlWithADigitIsACommandAnyOtherKeyAKey)
{
    SetKeyStateReader(readHeldKeys);
    struct Case {
        int held;
        UInt32 keyCode;
        char character;
        Call call;
    };
    // The last row carries a character above 0x7F. It is widened from char to int in the
    // expectation just as in the call, so the row holds whether char is signed or not.
    const Case cases[] = {
        {kOptionKey, 23, '5', {"MenuBar", 0x8019}},  {kControlKey, 87, '5', {"MenuBar", 0x8019}},
        {kOptionKey, 18, '1', {"MenuBar", 0x8015}},  {kControlKey, 91, '8', {"MenuBar", 0x801C}},
        {kOptionKey, 28, '8', {"MenuBar", 0x801C}},  {kOptionKey, 29, '0', {"KeyDown", '0'}},
        {kControlKey, 25, '9', {"KeyDown", '9'}},    {kOptionKey, 46, 'm', {"KeyDown", 'm'}},
        {0, 23, '5', {"KeyDown", '5'}},              {kShiftKey, 15, 'R', {"KeyDown", 'R'}},
        {0, 0xFF, 0, {"KeyDown", 0}},                {0, 7, char(0x8E), {"KeyDown", int(char(0x8E))}},
    };
    for (const Case& c : cases) {
        heldKeys = c.held;
        window->calls.clear();
        EventRef event = keyEvent(c.keyCode, c.character);
        EXPECT_EQ(window->DispatchEvent(event), eventNotHandledErr);
        ReleaseEvent(event);
        EXPECT_EQ(window->calls, (std::vector<Call>{c.call})) << c.keyCode;
    }
    // The reader is global, so it is taken out again before another test runs; otherwise that test
    // would see heldKeys and not the real keys.
    SetKeyStateReader(nullptr);
}

// The scroll position is added to the place in the window: with 64 and 24, a press at 10, 20
// arrives as 74, 44. A move is reported the same way with or without a button, and releasing
// either button gives MouseUp with no position. One wheel notch is 120 units, so -240 becomes -2.
TEST_F(Dispatch, TheMouseReachesTheWindowInDocumentCoordinates)
{
    window->hPos = 64;
    window->vPos = 24;
    window->calls.clear();
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {14, 22}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {14, 22}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {399, 299}, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {50, 60}, Qt::RightButton, Qt::NoButton);
    wheel({30, 40}, -240);
    EXPECT_EQ(window->calls, (std::vector<Call>{{"MouseDown", 74, 44},
                                                {"MouseMove", 78, 46},
                                                {"MouseUp"},
                                                {"MouseMove", 463, 323},
                                                {"RMouseDown", 114, 84},
                                                {"MouseUp"},
                                                {"MouseWheel", -2, 94, 64}}));
    // The stored position is that of the wheel event, the last one sent: 30 + 64 and 40 + 24.
    EXPECT_EQ(window->mouseX, 94);
    EXPECT_EQ(window->mouseY, 64);
}

// A height of 305 lies in the horizontal bar's strip, which starts at 300, and 405 lies in the
// vertical one, which starts at 400. Neither press nor release there may reach a handler, but
// mouseX and mouseY must still follow the pointer.
TEST_F(Dispatch, AClickOutsideTheClientAreaOnlyMovesTheMousePosition)
{
    window->calls.clear();
    mouse(QEvent::MouseButtonPress, {20, 305}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {20, 305}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {405, 40}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(window->calls.empty()) << window->calls.size();
    EXPECT_EQ(window->mouseX, 405);
    EXPECT_EQ(window->mouseY, 40);
}

// Two guarantees: a paint caused by scrolling runs with the window's port current and the clip cut
// to what needs drawing, and both port and clip are put back afterwards. The paint callback
// records them because they can only be seen while it runs.
TEST_F(Dispatch, HandlersDrawInTheWindowPortClippedToTheClientArea)
{
    bool inPort = false;
    Rect clip = {};
    window->paint = [&] {
        inPort = window->currentIsWindowPort();
        RgnHandle region = NewRgn();
        GetClip(region);
        GetRegionBounds(region, &clip);
        DisposeRgn(region);
    };
    // Starts with no current port, so the scroll has to select the window's port itself and then
    // go back to none.
    SetPort(nullptr);
    window->hLiveScroll(kControlDownButtonPart);
    EXPECT_TRUE(inPort);
    EXPECT_EQ(clip.right, 400) << "the strip laid bare, inside the client area";
    EXPECT_EQ(clip.left, 400 - 32);
    // Begins as a non-null dummy that is never followed, so a null afterwards must have been
    // written by GetPort.
    GrafPtr after = reinterpret_cast<GrafPtr>(1);
    GetPort(&after);
    EXPECT_EQ(after, nullptr) << "the previous port is current again";

    SetPortWindowPort(window->window);
    Rect before = {0, 0, 20, 20};
    ClipRect(&before);
    // GetContext replaces the 20 by 20 clip with the 400 by 300 client area and returns what is
    // needed to undo that. Each call has to be paired with ReleaseContext, or the caller's clip
    // stays lost.
    GCONTEXT saved = window->GetContext();
    RgnHandle region = NewRgn();
    GetClip(region);
    Rect inside = {};
    GetRegionBounds(region, &inside);
    EXPECT_EQ(inside.right, 400);
    EXPECT_EQ(inside.bottom, 300);
    window->ReleaseContext(saved);
    GetClip(region);
    GetRegionBounds(region, &inside);
    EXPECT_EQ(inside.right, 20) << "the clip the port had before";
    DisposeRgn(region);
    SetPort(nullptr);
}

class LiveScroll : public ShownWindow {};

// Arrows move 32 across and 12 down; a page is the client extent, 400 across and 300 down. Results
// are held between 0 and the range: 300 + 400 = 700 stops at 608, and 20 - 32 stops at 0. The
// thumb takes its position from the control. A part outside those handled, 7 here, leads to
// position 0.
TEST_F(LiveScroll, EachPartMovesTheDocumentByItsStepWithinTheEnds)
{
    struct Case {
        bool horizontal;
        int from;
        int part;
        int thumb;
        int to;
    };
    const Case cases[] = {
        {true, 0, kControlUpButtonPart, 0, 0},       {true, 0, kControlDownButtonPart, 0, 32},
        {true, 40, kControlUpButtonPart, 0, 8},      {true, 20, kControlUpButtonPart, 0, 0},
        {true, 100, kControlPageDownPart, 0, 500},   {true, 300, kControlPageDownPart, 0, 608},
        {true, 300, kControlPageUpPart, 0, 0},       {true, 10, kControlIndicatorPart, 250, 250},
        {true, 600, kControlDownButtonPart, 0, 608}, {true, 200, 7, 0, 0},
        {false, 0, kControlDownButtonPart, 0, 12},   {false, 30, kControlUpButtonPart, 0, 18},
        {false, 200, kControlPageDownPart, 0, 414},  {false, 350, kControlPageUpPart, 0, 50},
        {false, 0, kControlIndicatorPart, 333, 333},
    };
    for (const Case& c : cases) {
        ControlRef control = c.horizontal ? window->hScroll : window->vScroll;
        (c.horizontal ? window->hPos : window->vPos) = c.from;
        // While the thumb is dragged the control already has the new value and the window still
        // has the old one, so the two are set apart for that part only. For the others they start
        // equal.
        SetControl32BitValue(control, c.part == kControlIndicatorPart ? c.thumb : c.from);
        window->paints = 0;
        c.horizontal ? window->hLiveScroll(c.part) : window->vLiveScroll(c.part);
        EXPECT_EQ(c.horizontal ? window->hPos : window->vPos, c.to) << c.from << " part " << c.part;
        EXPECT_EQ(GetControl32BitValue(control), c.to == c.from && c.part != kControlIndicatorPart ? c.from : c.to);
        EXPECT_EQ(window->paints, c.to == c.from ? 0 : 1) << "nothing moves, nothing is drawn";
    }
}

// Each pixel stores its document column. After a scroll of 32, column x must hold x + 32, both in
// the part that was copied left and in the strip from 368 to 399 that was painted. Checking 367
// and 368 covers the two sides of the seam.
TEST_F(LiveScroll, TheWindowsPixelsMoveAndOnlyTheStripLaidBareIsPainted)
{
    // Each document column drawn in its own shade, as a paint would.
    auto paintColumns = [this] {
        // Writes straight into the port's bitmap, which no clip protects, so it keeps to the
        // clip's bounds itself. rowBytes counts bytes, so the row offset is added before the cast
        // to 32-bit pixels. hPos is read at paint time and must already be the new position.
        GrafPtr port = GetWindowPort(window->window);
        const BitMap* bits = GetPortBitMapForCopyBits(port);
        RgnHandle clip = NewRgn();
        GetClip(clip);
        Rect r = {};
        GetRegionBounds(clip, &r);
        DisposeRgn(clip);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                reinterpret_cast<uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] = uint32_t(x + window->hPos);
    };
    // Fills the whole client area at position 0 first. Without that the copied part would hold
    // nothing that could be checked.
    GCONTEXT saved = window->GetContext();
    paintColumns();
    window->ReleaseContext(saved);
    window->paint = paintColumns;
    window->hLiveScroll(kControlDownButtonPart);
    const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(window->window));
    auto pixel = [bits](int x, int y) { return reinterpret_cast<uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x]; };
    for (int x : {0, 100, 367, 368, 399})
        EXPECT_EQ(pixel(x, 150), uint32_t(x + 32)) << x;
}

class MatrixScroll : public ShownWindow {
protected:
    int kind() const override { return kMatrixWindowKind; }
};

// With roundX and roundY set, positions go down to a whole cell: 75 becomes 64 with cells of 32,
// and 40 becomes 36 with cells of 12. The strip to paint follows from the rounded distance, so it
// is 64 wide and not 75.
TEST_F(MatrixScroll, WholeCellsAndTheLabelColumnAndRowStay)
{
    window->roundX = 32;
    window->roundY = 12;
    window->paints = 0;
    std::vector<Rect> painted;
    // Keeps the clip of each paint, which shows both how often the window painted and which strip
    // it was given.
    window->paint = [&] {
        RgnHandle clip = NewRgn();
        GetClip(clip);
        Rect r = {};
        GetRegionBounds(clip, &r);
        DisposeRgn(clip);
        painted.push_back(r);
    };
    SetControl32BitValue(window->hScroll, 75);
    window->hLiveScroll(kControlIndicatorPart);
    EXPECT_EQ(window->hPos, 64);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 400 - 64);
    EXPECT_EQ(painted[0].right, 400);
    // Going back moves the pixels right and bares a strip at the left. The label column, 32 wide,
    // does not scroll, so the strip starts behind it and runs from 32 to 64 and not from 0.
    window->hLiveScroll(kControlUpButtonPart);
    EXPECT_EQ(window->hPos, 32);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1].left, 32) << "right of the label column";
    EXPECT_EQ(painted[1].right, 64);
    SetControl32BitValue(window->vScroll, 40);
    window->vLiveScroll(kControlIndicatorPart);
    EXPECT_EQ(window->vPos, 36);
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[2].top, 300 - 36);
    // 43 / 12 is 3.58, and the position stays 36 because the fraction is dropped; rounding to the
    // nearest cell would give 48 and a fourth paint.
    SetControl32BitValue(window->vScroll, 43);
    window->vLiveScroll(kControlIndicatorPart);
    EXPECT_EQ(painted.size(), 3u) << "43 rounds to the position it is at";
}

class Showing : public ShownWindow {};

// The stored key is built from the window kind and the name, so a mixer and a matrix of the same
// card keep separate values. Callers set hidden first and then call Show with the matching
// argument. Hiding the mixer writes 0 to its own key and leaves the matrix at 1.
TEST_F(Showing, TheWindowKeyHoldsWhetherItIsShown)
{
    RecordingWindow mixer(kMixerWindowKind, "Lumaport");
    RecordingWindow matrix(kMatrixWindowKind, "Lumaport");
    mixer.hidden = 0;
    mixer.Show(true);
    EXPECT_TRUE(IsWindowVisible(mixer.window));
    EXPECT_EQ(ReadReg("Mixer (Lumaport)"), 1);
    matrix.hidden = 0;
    matrix.Show(true);
    EXPECT_EQ(ReadReg("Matrix (Lumaport)"), 1);
    mixer.hidden = 1;
    mixer.Show(false);
    EXPECT_FALSE(IsWindowVisible(mixer.window));
    EXPECT_EQ(ReadReg("Mixer (Lumaport)"), 0);
    EXPECT_EQ(ReadReg("Matrix (Lumaport)"), 1);
}

// Puts the window on a clock that moves only when the test advances it. The clock is installed
// before the window is made and removed after the window is gone, so no timer outlives the clock
// it was measured on.
class WindowTimer : public ShownWindow {
protected:
    void SetUp() override
    {
        tw::setHostClock(&clock);
        ShownWindow::SetUp();
    }
    void TearDown() override
    {
        ShownWindow::TearDown();
        tw::setHostClock(nullptr);
    }
    // The clock counts nanoseconds, hence the factor of a million. Timers run only when asked,
    // after the advance. The call list is emptied at the end, so each result counts just the calls
    // since the one before.
    int ticksAfter(uint64_t millis)
    {
        clock.advance(millis * 1'000'000);
        tw::runDueEventLoopTimers();
        int n = 0;
        for (const Call& call : window->calls)
            n += call.what == "Timer";
        window->calls.clear();
        return n;
    }
    tw::ManualClock clock;
};

// Walks up to each deadline and then over it: nothing at 99 ms, one call at 100, nothing 29 ms
// later, one more at 130. Starting twice must not replace the timer, which would restart the first
// delay.
TEST_F(WindowTimer, FirstAfterATenthThenEveryThirtyMilliseconds)
{
    window->calls.clear();
    window->SetTimer(true);
    EventLoopTimerRef first = window->timer;
    ASSERT_NE(first, nullptr);
    window->SetTimer(true);
    EXPECT_EQ(window->timer, first) << "a running timer is kept";
    EXPECT_EQ(ticksAfter(99), 0);
    // With no port current, the timer has to set up the drawing context by itself and leave none
    // behind, which the GetPort below confirms.
    SetPort(nullptr);
    EXPECT_EQ(ticksAfter(1), 1);
    EXPECT_EQ(ticksAfter(29), 0);
    // Advanced by hand because ticksAfter would clear the calls before the argument could be
    // compared.
    clock.advance(1'000'000);
    tw::runDueEventLoopTimers();
    ASSERT_EQ(window->calls.size(), 1u);
    EXPECT_EQ(window->calls[0], (Call{"Timer", 1})) << "inside the window's drawing context";
    window->calls.clear();
    GrafPtr port = reinterpret_cast<GrafPtr>(1);
    GetPort(&port);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(ticksAfter(30), 1);
    window->SetTimer(false);
    EXPECT_EQ(window->timer, nullptr);
    // 300 ms would hold ten periods, so a timer that was merely forgotten and not removed would
    // show up here.
    EXPECT_EQ(ticksAfter(300), 0);
    // Stopping again with no timer running has to be accepted as well.
    window->SetTimer(false);
}
