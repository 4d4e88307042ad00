/*
 * These tests act on the Qt widgets behind a fixture window and check which Carbon events reach
 * the installed handlers. A user's change first goes to the control as a hit; if no handler takes
 * it, the control's command goes to the window and then to the application. Handlers record what
 * they get in an object passed as user data, and their return value decides whether the event
 * travels on: noErr stops it, eventNotHandledErr lets it continue. Other cases check typed event
 * parameters, slider tracking and wheel input.
 */
#include "CarbonTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <QWindow>

#include <string>
#include <vector>

namespace {

// Handed to the handlers as their user data, so it must outlive any event they can still receive.
// The default answer lets an event go on to the next handler or to the default action; a test that
// wants the event taken sets noErr.
struct Seen {
    std::vector<UInt32> commands;
    std::vector<std::string> order;
    OSStatus answer = eventNotHandledErr;
};

// The test picks the outcome through seen->answer, so one handler serves both the handled and the
// unhandled case.
OSStatus recordCommand(EventHandlerCallRef, EventRef event, void* data)
{
    auto seen = static_cast<Seen*>(data);
    HICommand command{};
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                                &command),
              noErr);
    seen->commands.push_back(command.commandID);
    return seen->answer;
}

// Here data is a bare vector, not a Seen, and the answer is fixed at noErr: a command recorded
// here goes no further.
OSStatus recordCommandId(EventHandlerCallRef, EventRef event, void* data)
{
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    static_cast<std::vector<UInt32>*>(data)->push_back(command.commandID);
    return noErr;
}

// Takes whatever event it is installed for and looks at no parameters. The close test uses it too,
// so "hit" there stands for a close event.
OSStatus answerTaken(EventHandlerCallRef, EventRef, void* data)
{
    static_cast<Seen*>(data)->order.push_back("hit");
    return noErr;
}

const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};
const EventTypeSpec kHit = {kEventClassControl, kEventControlHit};
const EventTypeSpec kClose = {kEventClassWindow, kEventWindowClose};

} // namespace

// Each test gets its own freshly loaded window. A test in which the window is disposed of along
// the way must clear alive, or TearDown would dispose of the same WindowRef again.
class Events : public testing::Test {
protected:
    void SetUp() override { window = loadFixtureWindow("Main"); }
    void TearDown() override
    {
        if (alive)
            DisposeWindow(window);
        drainQtEvents();
    }
    WindowRef window = nullptr;
    bool alive = true;
};

TEST_F(Events, UserChangeSendsTheControlsCommandToItsWindow)
{
    Seen seen;
    seen.answer = noErr;
    // Taking the command with noErr keeps it from going on to the application.
    InstallWindowEventHandler(window, NewEventHandlerUPP(recordCommand), 1, &kCommand, &seen, nullptr);
    ControlRef box = fixtureControl(window, 104);
    widgetAs<QCheckBox>(box)->click();
    QComboBox* popup = widgetAs<QComboBox>(fixtureControl(window, 100));
    // Qt emits activated only for a choice made by the user, so emitting it by hand stands for
    // picking the second entry. It does not move the popup's current index.
    popup->activated(1);
    ASSERT_EQ(seen.commands, (std::vector<UInt32>{'Prof', 'SpIn'}));
    EXPECT_EQ(GetControl32BitValue(box), 1);
    // Values the program sets send nothing.
    SetControl32BitValue(box, 0);
    // Still the two commands from the click and the popup; setting the box back to 0 added no
    // third.
    EXPECT_EQ(seen.commands.size(), 2u);
}

TEST_F(Events, AHitTakenByAHandlerSendsNoCommand)
{
    Seen seen;
    ControlRef box = fixtureControl(window, 104);
    InstallWindowEventHandler(window, recordCommand, 1, &kCommand, &seen, nullptr);
    EventHandlerRef hitHandler = nullptr;
    // The hit comes before the command. As answerTaken returns noErr for it, the command is never
    // made, and the window's handler sees nothing.
    InstallControlEventHandler(box, answerTaken, 1, &kHit, &seen, &hitHandler);
    widgetAs<QCheckBox>(box)->click();
    EXPECT_EQ(seen.order, std::vector<std::string>{"hit"});
    EXPECT_TRUE(seen.commands.empty());
    RemoveEventHandler(hitHandler);
    // With the hit handler gone the same click goes unhandled at the control, so its command is
    // sent. The box itself changes on both clicks.
    widgetAs<QCheckBox>(box)->click();
    EXPECT_EQ(seen.commands, std::vector<UInt32>{'Prof'});
}

TEST_F(Events, UnhandledQuitEndsTheEventLoop)
{
    Seen seen;
    InstallWindowEventHandler(window, recordCommand, 1, &kCommand, &seen, nullptr);
    QPushButton* quit = widgetAs<QPushButton>(fixtureControl(window, 1));
    // Queued so that the click happens once the loop below is running; a direct click would come
    // before there is a loop to end.
    QMetaObject::invokeMethod(quit, [quit] { quit->click(); }, Qt::QueuedConnection);
    // That this call returns is part of the test: the recorder answers eventNotHandledErr, so the
    // default action for 'quit' has to end the loop.
    RunApplicationEventLoop();
    EXPECT_EQ(seen.commands, std::vector<UInt32>{'quit'});
}

TEST_F(Events, HandledQuitKeepsTheLoopRunning)
{
    Seen seen;
    seen.answer = noErr;
    InstallWindowEventHandler(window, recordCommand, 1, &kCommand, &seen, nullptr);
    QPushButton* quit = widgetAs<QPushButton>(fixtureControl(window, 1));
    bool ranAfterQuit = false;
    QMetaObject::invokeMethod(quit, [quit] { quit->click(); }, Qt::QueuedConnection);
    // Posted to the same object after the click, so Qt runs it second. Since the handler takes the
    // quit command, this explicit QuitApplicationEventLoop is what lets the loop below return.
    QMetaObject::invokeMethod(quit, [&] {
        ranAfterQuit = true;
        QuitApplicationEventLoop();
    }, Qt::QueuedConnection);
    RunApplicationEventLoop();
    EXPECT_EQ(seen.commands, std::vector<UInt32>{'quit'});
    EXPECT_TRUE(ranAfterQuit);
}

TEST_F(Events, CloseBoxDisposesOfTheWindowUnlessAHandlerKeepsIt)
{
    Seen seen;
    EventHandlerRef keeper = nullptr;
    InstallWindowEventHandler(window, answerTaken, 1, &kClose, &seen, &keeper);
    // QPointer turns null when the widget is destroyed, which lets the test ask whether the window
    // is gone without touching freed memory.
    QPointer<QWidget> widget = tw::widgetOf(window);
    ShowWindow(window);
    // The handler's noErr means the close was dealt with, so Qt is told to refuse it. The drain
    // that follows gives a delayed deletion the chance to show up before the widget is checked.
    EXPECT_FALSE(widget->close());
    drainQtEvents();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(seen.order.size(), 1u);

    // Nothing takes the close event now, so the default action disposes of the window. The widget
    // is checked after draining because its deletion may wait for the event loop.
    RemoveEventHandler(keeper);
    widget->close();
    drainQtEvents();
    EXPECT_FALSE(widget);
    // The WindowRef is no longer valid, and TearDown must leave it alone.
    alive = false;
}

namespace {

// Runs the rest of the chain from inside itself: CallNextEventHandler returns only after the older
// handlers have run, and their result is passed back as this handler's own. "after next" is
// therefore the last entry.
OSStatus first(EventHandlerCallRef call, EventRef event, void* data)
{
    auto seen = static_cast<Seen*>(data);
    seen->order.push_back("newest");
    OSStatus next = CallNextEventHandler(call, event);
    seen->order.push_back("after next");
    return next;
}

// Answers eventNotHandledErr so that the event leaves the window and reaches the application's
// handler.
OSStatus second(EventHandlerCallRef, EventRef, void* data)
{
    static_cast<Seen*>(data)->order.push_back("older");
    return eventNotHandledErr;
}

OSStatus application(EventHandlerCallRef, EventRef, void* data)
{
    static_cast<Seen*>(data)->order.push_back("application");
    return noErr;
}

} // namespace

TEST_F(Events, NewestHandlerFirstThenOlderThenContainers)
{
    Seen seen;
    EventHandlerRef app = nullptr;
    // Installed before the window's handlers yet called after them: the target decides first, and
    // the order of installation counts only within one target.
    InstallApplicationEventHandler(application, 1, &kCommand, &seen, &app);
    InstallWindowEventHandler(window, second, 1, &kCommand, &seen, nullptr);
    InstallWindowEventHandler(window, first, 1, &kCommand, &seen, nullptr);
    OSStatus result = tw::sendCommand(GetWindowEventTarget(window), 'abou', 0);
    // This is the application handler's noErr, handed back through CallNextEventHandler and
    // returned by first.
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"newest", "older", "application", "after next"}));
    // The application outlives this test while seen does not; a handler left behind would write to
    // a dead object at the next command.
    RemoveEventHandler(app);
}

TEST(EventParameters, TypesAndSizesAreChecked)
{
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event), noErr);
    EXPECT_EQ(GetEventClass(event), UInt32(kEventClassCommand));
    EXPECT_EQ(GetEventKind(event), UInt32(kEventCommandProcess));
    // The event carries no parameters yet, so asking for one reports it as not found rather than
    // as a type mismatch.
    HICommand command{};
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                                &command),
              eventParameterNotFoundErr);
    command.commandID = 'quit';
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    // The parameter exists now, but as an HICommand; asking for it as another type is refused
    // instead of reinterpreting its bytes.
    ControlRef control = nullptr;
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                                &control),
              errEventParameterTypeMismatch);
    // Four bytes are fewer than an HICommand takes, and typeWildCard accepts whatever type is
    // stored. The call still succeeds.
    UInt32 attributes = 0;
    EventParamType type = 0;
    ByteCount size = 0;
    // A short buffer gets what fits.
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeWildCard, &type, sizeof attributes, &size,
                                &attributes),
              noErr);
    EXPECT_EQ(type, EventParamType(typeHICommand));
    // The size reported is that of the whole stored value, not of the part copied, so a caller can
    // tell that its buffer was too short.
    EXPECT_EQ(size, sizeof(HICommand));
    ReleaseEvent(event);
}

namespace {

struct Tracking {
    std::vector<std::pair<ControlPartCode, SInt32>> actions;
    std::vector<UInt32> commands;
};
// A control action receives no user data, so sliderAction finds its record through this pointer.
// It must be set before the slider can move and cleared before the record goes out of scope.
Tracking* gTracking = nullptr;

void sliderAction(ControlRef control, ControlPartCode part)
{
    gTracking->actions.emplace_back(part, GetControl32BitValue(control));
}

} // namespace

TEST_F(Events, SliderCallsItsActionAtEveryMoveAndSendsItsCommandWhenLetGo)
{
    Tracking tracking;
    gTracking = &tracking;
    ControlRef slider = fixtureControl(window, 2003);
    SetControlAction(slider, NewControlActionUPP(sliderAction));
    InstallWindowEventHandler(window, recordCommandId, 1, &kCommand, &tracking.commands, nullptr);
    auto widget = widgetAs<QSlider>(slider);

    // A page step is a complete change in itself: one action with the page part and the new value
    // 100, and one command at once.
    widget->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(tracking.actions.size(), 1u);
    EXPECT_EQ(tracking.actions[0], std::make_pair(ControlPartCode(kControlPageDownPart), SInt32(100)));
    EXPECT_EQ(tracking.commands.size(), 1u);

    // From here until the slider is let go, each new position calls the action with the indicator
    // part. 300 and 350 bring the count from one to three, while the commands stay at one.
    widget->setSliderDown(true);
    widget->setSliderPosition(300);
    widget->setSliderPosition(350);
    EXPECT_EQ(tracking.actions.size(), 3u);
    EXPECT_EQ(tracking.actions.back(), std::make_pair(ControlPartCode(kControlIndicatorPart), SInt32(350)));
    EXPECT_EQ(tracking.commands.size(), 1u) << "no command while dragging";
    // Letting go sends one command for the whole drag, the second in the list after that of the
    // page step.
    widget->setSliderDown(false);
    EXPECT_EQ(tracking.commands, (std::vector<UInt32>{'Coar', 'Coar'}));
    gTracking = nullptr;
}

// The platform's popups and sliders do not take the wheel: turning it over
// one changes nothing and sends nothing, however the event reaches it.
TEST_F(Events, WheelOverPopupsAndSlidersChangesNothing)
{
    std::vector<UInt32> commands;
    InstallWindowEventHandler(window, recordCommandId, 1, &kCommand, &commands, nullptr);
    // The window must be shown first, as a widget has a QWindow only once its native window
    // exists.
    ShowWindow(window);
    QWidget* top = tw::widgetOf(window)->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    for (SInt32 id : {100, 2003}) {
        ControlRef control = fixtureControl(window, id);
        // The same value for both controls, compared after all six wheel events have been sent.
        SetControl32BitValue(control, 2);
        QWidget* widget = tw::widgetOf(control);
        const QPointF local = QRectF(widget->rect()).center();
        const QPointF inWindow = widget->mapTo(top, local);
        // Qt counts 120 per wheel notch: one notch up, one down, then three down in a single
        // event.
        for (int delta : {120, -120, -360}) {
            // Sent to the QWindow, this event makes Qt look up the widget under the point. The
            // second event below goes straight to the widget and skips that lookup, so both must
            // be ignored separately.
            QWheelEvent throughWindow(inWindow, handle->mapToGlobal(inWindow), {}, {0, delta}, Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(handle, &throughWindow);
            QWheelEvent direct(local, widget->mapToGlobal(local), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(widget, &direct);
        }
        EXPECT_EQ(GetControl32BitValue(control), 2) << id;
    }
    EXPECT_TRUE(commands.empty());
}
