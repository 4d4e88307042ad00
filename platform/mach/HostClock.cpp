/*
 * Supplies nanosecond time and sleeping through one replaceable clock object and builds the Mach
 * time calls on it. mach_absolute_time asks whichever clock is installed at that moment.
 */
#include "mach/HostClock.h"
#include "mach/mach_time.h"

#include <time.h>

namespace tw {
namespace {

class MonotonicClock : public HostClock {
public:
    uint64_t nowNanos() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
    }
    void sleepNanos(uint64_t nanos) override
    {
        timespec ts{time_t(nanos / 1'000'000'000u), long(nanos % 1'000'000'000u)};
        // A signal can end nanosleep early; it then writes the time still left into ts, so the
        // next round sleeps only for the rest.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

MonotonicClock gMonotonic;
std::atomic<HostClock*> gClock{&gMonotonic};

} // namespace

HostClock& hostClock() { return *gClock.load(); }

void setHostClock(HostClock* clock) { gClock.store(clock ? clock : &gMonotonic); }

} // namespace tw

mach_port_t bootstrap_port = 1;

task_t mach_task_self() { return 1; }

uint64_t mach_absolute_time() { return tw::hostClock().nowNanos(); }

kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    if (!info)
        return KERN_FAILURE;
    info->numer = 1;
    info->denom = 1;
    return KERN_SUCCESS;
}
