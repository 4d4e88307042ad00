/*
 * Runs the delay and time calls on a manual clock whose sleeps are counted, and checks the
 * timebase ratio.
 */
#include "carboncore/CarbonCore.h"
#include "mach/HostClock.h"
#include "mach/mach_time.h"

#include <gtest/gtest.h>

TEST(HostClock, DelayWaitsWholeTicksOnTheInstalledClock)
{
    tw::ManualClock clock;
    tw::setHostClock(&clock);
    uint64_t before = mach_absolute_time();
    unsigned long final = 0;
    Delay(3, &final);
    EXPECT_EQ(clock.sleeps(), 1);
    // Integer division makes a tick 16666666 ns, so three advance the clock by 49999998.
    EXPECT_EQ(mach_absolute_time() - before, 3u * (1'000'000'000u / 60u));
    EXPECT_EQ(final, TickCount());
    Delay(0, nullptr);
    EXPECT_EQ(clock.sleeps(), 1);
    // The clock is a local, so it is uninstalled before it goes.
    tw::setHostClock(nullptr);
}

TEST(HostClock, TimebaseIsNanoseconds)
{
    mach_timebase_info_data_t info{};
    ASSERT_EQ(mach_timebase_info(&info), KERN_SUCCESS);
    EXPECT_EQ(info.numer, 1u);
    EXPECT_EQ(info.denom, 1u);
    EXPECT_NE(mach_timebase_info(nullptr), KERN_SUCCESS);
}
