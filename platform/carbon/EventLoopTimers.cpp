/*
 * Keeps the timers in one list with absolute due times on hostClock() and calls those that are
 * due. Each change to the list or to a due time ends in schedule(), which sets a single-shot Qt
 * timer for the earliest one; its timeout enters runDue(), which schedules again. Callbacks may
 * add, remove or reset timers, so removal only marks a timer while a run is active. The C
 * functions at the end check arguments and turn refusals into paramErr.
 */
#include "carbon/EventLoopTimers.h"
#include "carbon/CarbonApplication.h"
#include "mach/HostClock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Seconds to nanoseconds; negative means never.
uint64_t nanosOf(EventTimerInterval seconds)
{
    if (seconds < 0 || std::isnan(seconds))
        return EventLoopTimers::kNever;
    // The limit lies just under 2^64 (about 1.845e19), so the conversion cannot overflow; infinity
    // also becomes kNever.
    double n = seconds * 1e9;
    return n >= 1.8e19 ? EventLoopTimers::kNever : uint64_t(n);
}

uint64_t dueAfter(uint64_t nanos)
{
    // Adding the current time to kNever would wrap round to a time already past.
    return nanos == EventLoopTimers::kNever ? nanos : hostClock().nowNanos() + nanos;
}

} // namespace

EventLoopTimers& EventLoopTimers::instance()
{
    static EventLoopTimers timers;
    return timers;
}

EventLoopTimerRef EventLoopTimers::add(EventTimerInterval delay, EventTimerInterval interval, EventLoopTimerUPP proc,
                                       void* userData)
{
    uint64_t every = nanosOf(interval);
    // A negative interval becomes 0 here, which makes the timer fire once.
    auto timer = std::make_unique<OpaqueEventLoopTimerRef>(
        OpaqueEventLoopTimerRef{proc, userData, every == kNever ? 0 : every, dueAfter(nanosOf(delay))});
    EventLoopTimerRef ref = timer.get();
    timers_.push_back(std::move(timer));
    schedule();
    return ref;
}

bool EventLoopTimers::known(EventLoopTimerRef timer) const
{
    // Compares addresses and reads only timers in the list, so an unknown pointer is refused
    // without being dereferenced.
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](auto& t) { return t.get() == timer && !t->removed; });
}

bool EventLoopTimers::remove(EventLoopTimerRef timer)
{
    if (!known(timer))
        return false;
    timer->removed = true;
    // runDue() holds plain pointers while it runs, so the erasure is left to the end of the
    // outermost run.
    if (!running_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->removed; }),
                      timers_.end());
    schedule();
    return true;
}

bool EventLoopTimers::setNextFire(EventLoopTimerRef timer, EventTimerInterval fromNow)
{
    if (!known(timer))
        return false;
    // A timer that fired once stays in the list with due at kNever until removed, so this can arm
    // it again.
    timer->due = dueAfter(nanosOf(fromNow));
    schedule();
    return true;
}

int EventLoopTimers::runDue()
{
    uint64_t now = hostClock().nowNanos();
    // Collected before any callback, since a callback may add to timers_ and move its elements.
    std::vector<EventLoopTimerRef> due;
    for (auto& t : timers_)
        if (!t->removed && t->due <= now)
            due.push_back(t.get());
    ++running_;
    // The next due time is set before the callback, so the callback can override it. With due 100,
    // interval 50 and now 230, it becomes max(150, 231) = 231.
    for (EventLoopTimerRef t : due) {
        if (t->removed)
            continue;
        // A late timer does not fire twice to catch up.
        if (t->intervalNanos == 0)
            t->due = kNever;
        else
            t->due = std::max(t->due + t->intervalNanos, now + 1);
        t->proc(t, t->userData);
    }
    --running_;
    if (!running_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->removed; }),
                      timers_.end());
    schedule();
    return int(due.size());
}

void EventLoopTimers::schedule()
{
    if (!QCoreApplication::instance())
        return;
    if (!wake_) {
        // The application deletes its child timer, which clears wake_; a later call then makes a
        // new one.
        wake_ = new QTimer(QCoreApplication::instance());
        wake_->setSingleShot(true);
        QObject::connect(wake_, &QTimer::timeout, [this] { runDue(); });
    }
    uint64_t next = kNever;
    for (auto& t : timers_)
        if (!t->removed)
            next = std::min(next, t->due);
    if (next == kNever) {
        wake_->stop();
        return;
    }
    uint64_t now = hostClock().nowNanos();
    // Rounded up so the wake-up is not early: 1,500,000 ns gives 2 ms.
    uint64_t waitMs = next <= now ? 0 : (next - now + 999'999) / 1'000'000;
    // The one-day cap keeps the value within int; a wake-up with nothing due merely schedules
    // again.
    wake_->start(int(std::min<uint64_t>(waitMs, 24 * 3600 * 1000)));
}

int runDueEventLoopTimers() { return EventLoopTimers::instance().runDue(); }

} // namespace tw

EventLoopRef GetMainEventLoop() { return reinterpret_cast<EventLoopRef>(&tw::EventLoopTimers::instance()); }

EventLoopRef GetCurrentEventLoop() { return GetMainEventLoop(); }

void RunApplicationEventLoop() { tw::CarbonApplication::instance().runEventLoop(); }

void QuitApplicationEventLoop() { tw::CarbonApplication::instance().quitEventLoop(); }

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc) { return proc; }

void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    if (!loop || !proc || !outTimer)
        return paramErr;
    // schedule() sets no wake-up without a Qt application, so the application object is reached
    // first.
    tw::CarbonApplication::instance();
    *outTimer = tw::EventLoopTimers::instance().add(fireDelay, interval, proc, userData);
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    return tw::EventLoopTimers::instance().remove(timer) ? noErr : paramErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire)
{
    return tw::EventLoopTimers::instance().setNextFire(timer, nextFire) ? noErr : paramErr;
}
