/*
 * Converts between ticks and host clock nanoseconds with one tick length, which TickCount and
 * Delay share.
 */
#include "carboncore/CarbonCore.h"
#include "mach/HostClock.h"
#include "mach/mach_time.h"

namespace {
// Integer division gives 16,666,666 ns, so 60 ticks last 999,999,960 ns.
constexpr uint64_t kNanosPerTick = 1'000'000'000u / 60u;
}

unsigned long TickCount() { return (unsigned long)(tw::hostClock().nowNanos() / kNanosPerTick); }

void Delay(unsigned long numTicks, unsigned long* finalTicks)
{
    if (numTicks)
        tw::hostClock().sleepNanos(uint64_t(numTicks) * kNanosPerTick);
    if (finalTicks)
        *finalTicks = TickCount();
}

AbsoluteTime UpTime() { return mach_absolute_time(); }
