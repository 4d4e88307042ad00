#include "mididriver/Mutex.h"
#include "mach/HostClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class DrivenClock : public ::testing::Test {
protected:
    void SetUp() override { tw::setHostClock(&clock); }
    void TearDown() override { tw::setHostClock(nullptr); }
    tw::ManualClock clock;
};

TEST_F(DrivenClock, WaitForRunsOutOnTheHostClockAndKeepsTheOwner)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock());
    const uint64_t before = clock.nowNanos();
    EXPECT_TRUE(mutex.WaitFor(10'000'000));
    EXPECT_EQ(clock.nowNanos() - before, 10'000'000u);
    EXPECT_EQ(clock.sleeps(), 1);
    // Still the owner: a second lock is refused, unlocking works.
    EXPECT_FALSE(mutex.Lock());
    mutex.Unlock();
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();
}

TEST_F(DrivenClock, WaitUntilWaitsOnlyForADeadlineAhead)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock());
    EXPECT_FALSE(mutex.WaitUntil(clock.nowNanos()));
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_TRUE(mutex.WaitUntil(clock.nowNanos() + 2'500'000'000u));
    EXPECT_EQ(clock.sleeps(), 1);
    mutex.Unlock();
}

TEST(Mutex, OnlyTheOwnerWaitsOrUnlocks)
{
    Mutex mutex;
    EXPECT_TRUE(mutex.WaitFor(1'000'000'000)) << "a caller that does not own it returns at once";
    ASSERT_TRUE(mutex.Lock());
    bool lockedElsewhere = true;
    std::thread other([&] {
        mutex.Unlock(); // not the owner: nothing happens
        lockedElsewhere = mutex.WaitFor(1'000'000'000);
    });
    other.join();
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_FALSE(mutex.Lock()) << "still held by this thread";
    mutex.Unlock();
}

TEST(Mutex, NotifyWakesATimedWait)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock());
    std::thread notifier([&] {
        // Taking the lock means the waiter is inside its wait.
        ASSERT_TRUE(mutex.Lock());
        mutex.Notify();
        mutex.Unlock();
    });
    EXPECT_FALSE(mutex.WaitFor(60'000'000'000u));
    mutex.Unlock();
    notifier.join();
}

// The one wait on the real clock: it must neither end early nor be taken
// for a signal.
TEST(Mutex, AnUnsignalledWaitLastsItsTimeOnTheMonotonicClock)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(mutex.WaitFor(2'000'000));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));
    mutex.Unlock();
}

} // namespace
