#include "mach/PosixThreads.h"
#include "mach/HostClock.h"

#include <cstdint>

namespace {

constexpr long kNanosPerSecond = 1'000'000'000;

// The clock the process started with; any other one is a clock a test drives.
tw::HostClock* const gRealClock = &tw::hostClock();

} // namespace

int pthread_cond_timedwait_relative_np(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* reltime)
{
    if (!cond || !mutex || !reltime || reltime->tv_sec < 0 || reltime->tv_nsec < 0 ||
        reltime->tv_nsec >= kNanosPerSecond)
        return EINVAL;
    tw::HostClock& clock = tw::hostClock();
    if (&clock != gRealClock) {
        // Nothing wakes a driven clock's sleep: the wait runs out.
        pthread_mutex_unlock(mutex);
        clock.sleepNanos(uint64_t(reltime->tv_sec) * kNanosPerSecond + uint64_t(reltime->tv_nsec));
        pthread_mutex_lock(mutex);
        return ETIMEDOUT;
    }
    // A deadline on the monotonic clock: setting the wall clock moves nothing.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += reltime->tv_sec;
    deadline.tv_nsec += reltime->tv_nsec;
    if (deadline.tv_nsec >= kNanosPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosPerSecond;
    }
    return pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &deadline);
}
