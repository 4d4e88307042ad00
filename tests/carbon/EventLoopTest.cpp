/*
 * Tests timers, the start and end of the application loop, posted events and the default font. The
 * timer tests replace the host clock with one moved by hand and call runDueEventLoopTimers
 * themselves, so they need no waiting. The loop tests run the real loop and rely on a handler,
 * timer or signal to quit it. A quit asked for outside the loop stays pending and ends the next
 * run, so a test must use up its own.
 */
#include "CarbonTestSupport.h"
#include "mach/HostClock.h"

#include "carbon/CarbonApplication.h"

#include <QApplication>
#include <QFontInfo>
#include <QTimer>

#include <csignal>
#include <thread>
#include <vector>

namespace {

// In nanoseconds, the unit of the host clock.
constexpr uint64_t kMillisecond = 1'000'000;

// What recordFiring is given: it adds the time of each call, and removes its own timer when
// removeSelf is set.
struct Fired {
    std::vector<uint64_t> at;
    bool removeSelf = false;
};

void recordFiring(EventLoopTimerRef timer, void* data)
{
    auto fired = static_cast<Fired*>(data);
    fired->at.push_back(tw::hostClock().nowNanos());
    if (fired->removeSelf)
        RemoveEventLoopTimer(timer);
}

void quitFromTimer(EventLoopTimerRef, void*) { QuitApplicationEventLoop(); }

class DrivenClock : public testing::Test {
protected:
    void SetUp() override { tw::setHostClock(&clock); }
    // Takes the clock away before the member is destroyed, so that no later test reads it.
    void TearDown() override { tw::setHostClock(nullptr); }
    tw::ManualClock clock;
};

} // namespace

TEST_F(DrivenClock, OneSecondTimerFiresOnTheSecondAndEverySecond)
{
    Fired fired;
    EventLoopTimerRef timer = nullptr;
    uint64_t start = clock.nowNanos();
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 1.0 * kEventDurationSecond, 1.0 * kEventDurationSecond,
                                    NewEventLoopTimerUPP(recordFiring), &fired, &timer),
              noErr);
    clock.advance(999 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);
    clock.advance(1 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 1);
    // The clock has not moved, so the same firing must not be reported twice.
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);
    clock.advance(1000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 1);
    // Late by three intervals: one call, not three.
    clock.advance(3000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 1);
    // The calls came at 1000, 2000 and 5000 ms.
    EXPECT_EQ(fired.at.size(), 3u);
    EXPECT_EQ(fired.at[0] - start, 1000 * kMillisecond);
    EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
    clock.advance(5000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);
    // The reference is no longer known after the first removal.
    EXPECT_EQ(RemoveEventLoopTimer(timer), paramErr);
}

TEST_F(DrivenClock, TimerMayRemoveItselfAndBeRescheduled)
{
    Fired once;
    once.removeSelf = true;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0.03, recordFiring, &once, &timer);
    clock.advance(100 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 1);
    // Now at 200 ms. With its interval of 30 ms the timer would have been due again at 130 ms had
    // it not removed itself.
    clock.advance(100 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);

    Fired later;
    InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0, recordFiring, &later, &timer);
    // Counts from now and replaces the delay of 0.1 s: nothing is due after one second, and the
    // timer fires after two. Its interval of 0 means it does not fire again.
    EXPECT_EQ(SetEventLoopTimerNextFireTime(timer, 2.0), noErr);
    clock.advance(1000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);
    clock.advance(1000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 1);
    clock.advance(1000 * kMillisecond);
    EXPECT_EQ(tw::runDueEventLoopTimers(), 0);
    RemoveEventLoopTimer(timer);
}

TEST_F(DrivenClock, DueTimerRunsInsideTheEventLoop)
{
    EventLoopTimerRef timer = nullptr;
    // A delay of 0 is due at once, although the driven clock stands still.
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, quitFromTimer, nullptr, &timer);
    RunApplicationEventLoop();
    // A timer that fires once stays installed after its call, so it can still be removed.
    EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
}

namespace {

struct Shown {
    int count = 0;
    bool windowVisible = false;
    WindowRef window = nullptr;
};

// Notes the window's visibility during the event itself, since it may differ later. The quit lets
// RunApplicationEventLoop return to the test.
OSStatus applicationShown(EventHandlerCallRef, EventRef event, void* data)
{
    auto shown = static_cast<Shown*>(data);
    EXPECT_EQ(GetEventClass(event), UInt32(kEventClassApplication));
    ++shown->count;
    shown->windowVisible = shown->window && IsWindowVisible(shown->window);
    QuitApplicationEventLoop();
    return eventNotHandledErr;
}

const EventTypeSpec kShown = {kEventClassApplication, kEventAppShown};

} // namespace

TEST(ApplicationLoop, ShownWhenTheLoopStartsWithTheWindowsTheProcessHid)
{
    Shown shown;
    shown.window = loadFixtureWindow("Main");
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(applicationShown, 1, &kShown, &shown, &handler);
    ShowWindow(shown.window);
    ProcessSerialNumber psn;
    ASSERT_EQ(GetCurrentProcess(&psn), noErr);
    ASSERT_EQ(ShowHideProcess(&psn, false), noErr);
    EXPECT_FALSE(IsWindowVisible(shown.window));
    RunApplicationEventLoop();
    EXPECT_EQ(shown.count, 1);
    // The window was hidden before the loop began, so it must have been shown again before the
    // handler ran.
    EXPECT_TRUE(shown.windowVisible);
    // Every start of the loop shows the application.
    RunApplicationEventLoop();
    EXPECT_EQ(shown.count, 2);
    RemoveEventHandler(handler);
    DisposeWindow(shown.window);
}

// The pending quit ends the run before the shown event is sent, hence a count of 0.
TEST(ApplicationLoop, QuitBeforeTheLoopEndsItAtOnce)
{
    Shown shown;
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(applicationShown, 1, &kShown, &shown, &handler);
    QuitApplicationEventLoop();
    RunApplicationEventLoop();
    EXPECT_EQ(shown.count, 0);
    RemoveEventHandler(handler);
}

TEST(ApplicationLoop, SigtermAndSigintEndTheLoopLikeQuit)
{
    GetApplicationEventTarget(); // makes the application, which takes the signals
    for (int signal : {SIGTERM, SIGINT}) {
        bool raised = false;
        // A timer of 0 ms raises the signal only once the loop is running. Left to its default
        // action, either signal would end the test process.
        QTimer::singleShot(0, [&] {
            raised = true;
            raise(signal);
        });
        RunApplicationEventLoop();
        EXPECT_TRUE(raised) << signal;
    }
}

namespace {

const EventTypeSpec kPosted = {'test', 1};

// Notes the thread it runs on and checks that the parameter survived the queue.
OSStatus posted(EventHandlerCallRef, EventRef event, void* data)
{
    UInt32 value = 0;
    GetEventParameter(event, 'valu', 'magn', nullptr, sizeof value, nullptr, &value);
    *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
    EXPECT_EQ(value, 42u);
    QuitApplicationEventLoop();
    return noErr;
}

} // namespace

TEST(ApplicationLoop, EventPostedFromAnotherThreadIsHandledOnTheMainThread)
{
    std::thread::id handledOn;
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(posted, 1, &kPosted, &handledOn, &handler);
    EventQueueRef queue = GetMainEventQueue();
    std::thread poster([queue] {
        EventRef event = nullptr;
        CreateEvent(nullptr, 'test', 1, 0, kEventAttributeNone, &event);
        UInt32 value = 42;
        SetEventParameter(event, 'valu', 'magn', sizeof value, &value);
        PostEventToQueue(queue, event, kEventPriorityStandard);
        // Gives up only the poster's reference; the queued event must outlive it.
        ReleaseEvent(event);
    });
    // The thread has ended before the loop starts, so the event is already waiting and only this
    // thread is left to handle it.
    poster.join();
    RunApplicationEventLoop();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    RemoveEventHandler(handler);
}

// Calls reopen directly, without a running loop. With no visible window the shown event comes
// once; with one it does not come again.
TEST(ApplicationLoop, BroughtBackWithoutAVisibleWindowItIsShownAgain)
{
    Shown shown;
    shown.window = loadFixtureWindow("Main");
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(applicationShown, 1, &kShown, &shown, &handler);
    tw::CarbonApplication::instance().reopen();
    EXPECT_EQ(shown.count, 1);
    ShowWindow(shown.window);
    tw::CarbonApplication::instance().reopen();
    EXPECT_EQ(shown.count, 1) << "a visible window is only brought to the front";
    RemoveEventHandler(handler);
    // Makes sure a quit is pending so that the next run returns at once. Without that run, the
    // leftover quit would end the loop of a later test.
    QuitApplicationEventLoop();
    RunApplicationEventLoop(); // takes the quit the handler asked for
    DisposeWindow(shown.window);
}

TEST(ApplicationFont, GenevaIsANarrowSansInPixels)
{
    GetApplicationEventTarget();
    QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 12);
    // Holds only where Liberation Sans is installed and the name Geneva resolves to it.
    EXPECT_EQ(QFontInfo(QFont("Geneva")).family(), "Liberation Sans");
}
