#pragma once
// Platform-internal: the event-loop timers, due on tw::hostClock(). One Qt
// timer wakes the loop when the earliest is due.
#include "carbon/EventLoop.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

struct OpaqueEventLoopTimerRef {
    EventLoopTimerUPP proc;
    void* userData;
    uint64_t intervalNanos;
    uint64_t due; // kNever when it is not to fire
    bool removed = false;
};

namespace tw {

class EventLoopTimers {
public:
    static constexpr uint64_t kNever = UINT64_MAX;
    static EventLoopTimers& instance();

    EventLoopTimerRef add(EventTimerInterval delay, EventTimerInterval interval, EventLoopTimerUPP proc, void* userData);
    bool remove(EventLoopTimerRef timer);
    bool setNextFire(EventLoopTimerRef timer, EventTimerInterval fromNow);
    int runDue();

private:
    void schedule();
    bool known(EventLoopTimerRef timer) const;

    std::vector<std::unique_ptr<OpaqueEventLoopTimerRef>> timers_;
    // Owned by the Qt application, which may go before the timers.
    QPointer<QTimer> wake_;
    int running_ = 0;
};

} // namespace tw
