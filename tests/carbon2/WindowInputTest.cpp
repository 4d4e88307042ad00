/*
 * Checks what Carbon handlers receive when Qt input, window changes and application state changes
 * come in. Synthetic Qt events go to a fixture window, record() copies the parameters of the
 * resulting Carbon event into a Recorder, and the test compares that with what it sent. Bounds
 * changes take a separate path: they update the known content rectangle, from which global mouse
 * positions are turned back into local ones. A handler keeps a bare pointer to its Recorder, so
 * the Recorder has to stay alive while the handler can still be called. The key map and
 * application tests need no window and set the modifiers or emit Qt's state signal themselves.
 */
#include "DrawnWindow.h"

#include <QGuiApplication>
#include <QLineEdit>

#include <vector>

namespace {

// One input event, flattened. The fields start at zero, so a parameter that the event does not
// carry still leaves a defined value to compare.
struct Seen {
    UInt32 eventClass = 0;
    UInt32 kind = 0;
    Point where{};
    EventMouseButton button = 0;
    UInt32 modifiers = 0;
    SInt32 wheelDelta = 0;
    EventMouseWheelAxis axis = 0;
    char character = 0;
    UInt32 keyCode = 0;
};

// Keeps what a window handler sees, and the content corner as the
// bounds-changed events tell it, the way the mixer's windows do.
struct Recorder {
    std::vector<Seen> events;
    // In global coordinates and empty until the first bounds-changed event, so positions cannot be
    // made local before one has arrived.
    Rect content{};
    // The attributes of the bounds changes in order of arrival; tests read back() for the latest.
    std::vector<UInt32> boundsChanges;
    // What record() returns for input events. A test sets it to noErr to claim them; bounds
    // changes ignore it.
    OSStatus answer = eventNotHandledErr;
};

// Expects data to be the Recorder given at installation. It asks for the mouse, wheel and key
// parameters whatever the kind of event and ignores the results, so one routine serves them all.
OSStatus record(EventHandlerCallRef, EventRef event, void* data)
{
    auto recorder = static_cast<Recorder*>(data);
    Seen seen;
    seen.eventClass = GetEventClass(event);
    seen.kind = GetEventKind(event);
    if (seen.eventClass == kEventClassWindow) {
        UInt32 attributes = 0;
        GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof attributes, nullptr, &attributes);
        GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof recorder->content,
                          nullptr, &recorder->content);
        recorder->boundsChanges.push_back(attributes);
        // Bounds changes return here, before events is touched, so moving or sizing a window does
        // not disturb a test's count of input events.
        return eventNotHandledErr;
    }
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof seen.where, nullptr, &seen.where);
    GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof seen.button, nullptr,
                      &seen.button);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof seen.modifiers, nullptr,
                      &seen.modifiers);
    GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof seen.wheelDelta, nullptr,
                      &seen.wheelDelta);
    GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof seen.axis, nullptr,
                      &seen.axis);
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &seen.character);
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof seen.keyCode, nullptr, &seen.keyCode);
    recorder->events.push_back(seen);
    return recorder->answer;
}

// The bounds change is listed with the input kinds because without it Recorder::content would stay
// empty.
const EventTypeSpec kInput[] = {
    {kEventClassMouse, kEventMouseDown},      {kEventClassMouse, kEventMouseUp},
    {kEventClassMouse, kEventMouseMoved},     {kEventClassMouse, kEventMouseDragged},
    {kEventClassMouse, kEventMouseWheelMoved}, {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassKeyboard, kEventRawKeyRepeat}, {kEventClassWindow, kEventWindowBoundsChanged},
};

} // namespace

class WindowInput : public DrawnWindow {
protected:
    void SetUp() override
    {
        // Makes the window, so it has to come before the handler is installed on it.
        DrawnWindow::SetUp();
        InstallWindowEventHandler(window, record, std::size(kInput), kInput, &recorder, nullptr);
        // The bounds-changed event that a move brings tells where the content is.
        MoveWindow(window, 100, 80, false);
        // The window may already lie at 100, 80, and then the first move changes nothing. Going
        // one pixel aside and back makes real moves, the last of which reports the corner as 100,
        // 80.
        MoveWindow(window, 101, 80, false);
        MoveWindow(window, 100, 80, false);
    }
    // Document position of a mouse event with the document scrolled by scroll.
    QPoint document(const Seen& seen, QPoint scroll)
    {
        // The event's position is global. Taking off the content corner makes it local to the
        // content, and adding the scroll makes it a place in the document.
        return QPoint(seen.where.h - recorder.content.left, seen.where.v - recorder.content.top) + scroll;
    }
    // The handler has this member's address, so it must not be replaced or moved while the window
    // can still send events.
    Recorder recorder;
};

TEST_F(WindowInput, ContentLiesWhereMoveAndSizePutIt)
{
    // MoveWindow places the content, not the frame: its top-left pixel is exactly at the position
    // given.
    EXPECT_EQ(content()->mapToGlobal(QPoint(0, 0)), QPoint(100, 80));
    EXPECT_EQ(content()->size(), QSize(215, 165));
    EXPECT_EQ(recorder.content.left, 100);
    EXPECT_EQ(recorder.content.top, 80);
    EXPECT_EQ(recorder.content.right - recorder.content.left, 215);
    SizeWindow(window, 180, 120, false);
    ASSERT_FALSE(recorder.boundsChanges.empty());
    // Compared for equality, so a sizing that also reported a change of origin would fail.
    EXPECT_EQ(recorder.boundsChanges.back(), UInt32(kWindowBoundsChangeSizeChanged));
    EXPECT_EQ(recorder.content.bottom - recorder.content.top, 120);
    EXPECT_EQ(recorder.content.right - recorder.content.left, 180);
    EXPECT_EQ(recorder.content.left, 100) << "sizing keeps the corner";
}

TEST_F(WindowInput, MouseEventsCarryGlobalLocationButtonAndModifiers)
{
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // The same Qt move is a drag while a button is held and a plain move when none is, which is
    // the case two lines down.
    mouse(QEvent::MouseMove, {14, 22}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {14, 22}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {30, 40}, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton, Qt::RightButton, Qt::AltModifier | Qt::ControlModifier);
    ASSERT_EQ(recorder.events.size(), 5u);
    const UInt32 kinds[] = {kEventMouseDown, kEventMouseDragged, kEventMouseUp, kEventMouseMoved, kEventMouseDown};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(recorder.events[i].kind, kinds[i]) << i;
    // The content lies at 100, 80, so the press at 10, 20 is reported at 110, 100.
    EXPECT_EQ(recorder.events[0].where.h, 110);
    EXPECT_EQ(recorder.events[0].where.v, 100);
    EXPECT_EQ(recorder.events[0].button, kEventMouseButtonPrimary);
    EXPECT_EQ(recorder.events[0].modifiers, UInt32(shiftKey));
    EXPECT_EQ(recorder.events[4].button, kEventMouseButtonSecondary);
    // Qt's Alt arrives as Option and Qt's Control as Control; the two are combined in one word.
    EXPECT_EQ(recorder.events[4].modifiers, UInt32(optionKey | controlKey));
    // Sent at 30, 40, so global 130, 120. Less the corner 100, 80 and plus the scroll 64, 12 that
    // gives 94, 52.
    EXPECT_EQ(document(recorder.events[3], {64, 12}), QPoint(94, 52));
}

TEST_F(WindowInput, ADoubleClickIsTwoPressesAndTwoReleases)
{
    // What Qt sends a window for a double click: the second press comes as a
    // press and then once more as a double click.
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonDblClick, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton, Qt::NoButton);
    std::vector<UInt32> kinds;
    for (const Seen& seen : recorder.events)
        kinds.push_back(seen.kind);
    // Five Qt events give four Carbon ones: the double-click event follows a press that was
    // already sent and must add nothing.
    EXPECT_EQ(kinds, (std::vector<UInt32>{kEventMouseDown, kEventMouseUp, kEventMouseDown, kEventMouseUp}));
}

TEST_F(WindowInput, APressOnAControlIsSentButNotTheControlsTracking)
{
    // Ten pixels above the lower edge of the 165-pixel content, on the fixture's scroll bar.
    QPoint onScrollBar(5, 155);
    mouse(QEvent::MouseButtonPress, onScrollBar, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, onScrollBar + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, onScrollBar + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    // A move away from the bar with no button down shows that events come through again once
    // tracking is over.
    mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
    // Four Qt events went in. The press and the last move are recorded; the drag and the release
    // belong to the control.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].kind, UInt32(kEventMouseDown));
    EXPECT_EQ(document(recorder.events[0], {0, 0}), onScrollBar) << "its position still reaches the window";
    EXPECT_EQ(recorder.events[1].kind, UInt32(kEventMouseMoved));
}

TEST_F(WindowInput, WheelStepsAddUpFromFineDeltas)
{
    // A step is 120 units, so 240 is two steps at once. Of the three turns by -60 the first is
    // held back, the second completes -120 and sends -1, and the third is held back again.
    wheel({10, 10}, 240);
    wheel({10, 10}, -60);
    wheel({10, 10}, -60);
    wheel({10, 10}, -60);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].wheelDelta, 2);
    EXPECT_EQ(recorder.events[0].axis, kEventMouseWheelAxisY);
    EXPECT_EQ(recorder.events[1].wheelDelta, -1);
    EXPECT_EQ(recorder.events[1].where.h, 110);
}

TEST_F(WindowInput, KeysCarryTheVirtualKeyCodeCharacterAndModifiers)
{
    // The first three members are what Qt sends, the last three what the Carbon event must carry.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        UInt32 code;
        char character;
        UInt32 bits;
    };
    // The keypad modifier picks the key code, 87 instead of 23 for a 5, but adds no modifier bit
    // of its own. Return and Enter have the same text yet must give the characters 13 and 3, so
    // the text alone cannot decide the character.
    const Case cases[] = {
        {Qt::Key_5, Qt::AltModifier, "5", 23, '5', optionKey},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "5", 87, '5', controlKey},
        {Qt::Key_8, Qt::AltModifier, "8", 28, '8', optionKey},
        {Qt::Key_8, Qt::KeypadModifier, "8", 91, '8', 0},
        {Qt::Key_Return, Qt::NoModifier, "\r", 36, 13, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 76, 3, 0},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 53, 27, 0},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0, 'A', shiftKey},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so events[0] below belongs to the key just sent.
        recorder.events.clear();
        sendKey(window, c.key, c.modifiers, c.text);
        ASSERT_EQ(recorder.events.size(), 1u) << c.text;
        EXPECT_EQ(recorder.events[0].kind, UInt32(kEventRawKeyDown));
        EXPECT_EQ(recorder.events[0].keyCode, c.code) << c.key;
        EXPECT_EQ(recorder.events[0].character, c.character) << c.key;
        EXPECT_EQ(recorder.events[0].modifiers, c.bits) << c.key;
    }
    recorder.events.clear();
    // The last argument marks the key as auto-repeated, which changes the kind of event from down
    // to repeat.
    sendKey(window, Qt::Key_A, Qt::NoModifier, "a", true);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].kind, UInt32(kEventRawKeyRepeat));
}

TEST(KeyInput, AKeyTakenByAHandlerNeverReachesTheFocusedField)
{
    WindowRef dialog = loadFixtureWindow("Dialog");
    ShowWindow(dialog);
    QLineEdit* field = widgetAs<QLineEdit>(fixtureControl(dialog, 3000));
    // A key that no handler takes goes to the widget with the focus, so the field must have it for
    // both halves of the test.
    field->setFocus();
    Recorder recorder;
    EventHandlerRef handler = nullptr;
    InstallWindowEventHandler(dialog, record, std::size(kInput), kInput, &recorder, &handler);
    sendKey(dialog, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(field->text(), "x") << "not handled: the field types it";
    // The installed handler points at this recorder, so the next key is answered with noErr
    // without installing anything anew.
    recorder.answer = noErr;
    sendKey(dialog, Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(field->text(), "x");
    // The handler saw both keys; the second merely went no further.
    EXPECT_EQ(recorder.events.size(), 2u);
    // The recorder is a local variable, so the handler comes off before it goes out of scope.
    RemoveEventHandler(handler);
    DisposeWindow(dialog);
    drainQtEvents();
}

TEST(KeyState, ModifierKeysAreBitsOfTheKeyMap)
{
    struct Case {
        Qt::KeyboardModifiers held;
        // Key code n is bit n % 8 of byte n / 8. Shift is 56, so bit 0 of byte 7, value 1; Command
        // is 55, so bit 7 of byte 6, which is 0x8000 in this word.
        UInt32 word; // bytes 4 to 7, big-endian
    };
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::AltModifier, 4},
        {Qt::ControlModifier, 8},
        {Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 13},
        {Qt::MetaModifier, 0x8000},
    };
    for (const Case& c : cases) {
        tw::holdModifiersForTesting(c.held);
        KeyMap bytes;
        GetKeys(bytes);
        // Put together by shifts, so the expected values hold whatever the byte order of the
        // machine.
        UInt32 word = UInt32(bytes[4]) << 24 | UInt32(bytes[5]) << 16 | UInt32(bytes[6]) << 8 | bytes[7];
        EXPECT_EQ(word, c.word) << c.held;
        EXPECT_EQ(GetCurrentKeyModifiers(), tw::carbonModifiers(c.held));
    }
    // Ends the set state; the last case's Meta key would otherwise still count as held in tests
    // that run later.
    tw::holdModifiersForTesting(std::nullopt);
}

namespace {

// At file scope because the handler is installed with null user data.
std::vector<UInt32> gApplicationKinds;

OSStatus recordApplication(EventHandlerCallRef, EventRef event, void*)
{
    gApplicationKinds.push_back(GetEventKind(event));
    // Not handled, so recording an event does not keep it from other handlers.
    return eventNotHandledErr;
}

} // namespace

TEST(ApplicationActivation, ComingToTheFrontAndLeavingItAreSentOnce)
{
    GetApplicationEventTarget();
    const EventTypeSpec kinds[] = {{kEventClassApplication, kEventAppActivated},
                                   {kEventClassApplication, kEventAppDeactivated}};
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(recordApplication, 2, kinds, nullptr, &handler);
    auto app = qGuiApp;
    // Events are sent on a change of state, so the expected list depends on how the run starts.
    // The first signal below is the opposite of the present state and thus a change in either
    // case.
    bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Emits Qt's signal directly, so the test does not depend on a window manager moving the
    // application to the front.
    app->applicationStateChanged(wasActive ? Qt::ApplicationInactive : Qt::ApplicationActive);
    app->applicationStateChanged(Qt::ApplicationActive);
    app->applicationStateChanged(Qt::ApplicationActive);
    app->applicationStateChanged(Qt::ApplicationInactive);
    std::vector<UInt32> expected = {kEventAppActivated, kEventAppDeactivated};
    // Starting active, the signals are inactive, active, active, inactive: one more deactivation
    // in front. Starting inactive, the first three all say active and count once.
    if (wasActive)
        expected.insert(expected.begin(), kEventAppDeactivated);
    EXPECT_EQ(gApplicationKinds, expected);
    RemoveEventHandler(handler);
}

TEST(WindowBounds, ShowingAWindowIsNoChangeOfItsSizeOrPlace)
{
    // One pass shows the window as loaded, the other after it was sized and moved while hidden.
    for (bool sized : {false, true}) {
        WindowRef window = loadFixtureWindow("MainWindow");
        ASSERT_NE(window, nullptr);
        Recorder recorder;
        InstallWindowEventHandler(window, record, std::size(kInput), kInput, &recorder, nullptr);
        if (sized) {
            SizeWindow(window, 215, 165, false);
            MoveWindow(window, 120, 90, false);
        }
        // Drops the changes made by the placing above, so that whatever is recorded next comes
        // from showing the window.
        recorder.boundsChanges.clear();
        ShowWindow(window);
        // Runs the events that showing leaves behind, since a late resize or move would also count
        // as a change.
        drainQtEvents();
        if (sized) {
            EXPECT_EQ(tw::contentOf(tw::widgetOf(window))->size(), QSize(215, 165));
            EXPECT_EQ(tw::contentOf(tw::widgetOf(window))->mapToGlobal(QPoint(0, 0)), QPoint(120, 90));
        }
        EXPECT_TRUE(recorder.boundsChanges.empty()) << (sized ? "placed first" : "as the nib has it");
        SizeWindow(window, 180, 120, false);
        ASSERT_FALSE(recorder.boundsChanges.empty());
        EXPECT_EQ(recorder.boundsChanges.back(), UInt32(kWindowBoundsChangeSizeChanged)) << "a shown window's sizes are";
        MoveWindow(window, 130, 95, false);
        // The size change is expected as soon as SizeWindow returns, the move after pending events
        // have run.
        drainQtEvents();
        EXPECT_EQ(recorder.boundsChanges.back(), UInt32(kWindowBoundsChangeOriginChanged)) << "and its moves";
        // The recorder ends with this pass of the loop and its handler was never removed, so the
        // window must go first.
        DisposeWindow(window);
        drainQtEvents();
    }
}
