#include "deviceif/notifier.h"

#include "corefoundation/CFRunLoop.h"
#include "corefoundation/CFString.h"
#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Delivers notifications on this thread's run loop until done() holds.
bool runUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
    }
    return true;
}

// Delivers what has arrived so far: at least one source must fire.
bool deliverOne()
{
    return CFRunLoopRunInMode(kCFRunLoopDefaultMode, std::chrono::seconds(kPatience).count(), true) ==
           kCFRunLoopRunHandledSource;
}

std::string cards(int count)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + R"({"type":0,"name":"Card )" + std::to_string(i) + R"("})";
    return list + "]";
}

struct Calls {
    int count = 0;
    static void record(void* context) { ++static_cast<Calls*>(context)->count; }
};

TEST(PlainNotifier, RemovalSetsRemovedAndItStaysSet)
{
    tw::testing::ScopedDriver driver(cards(2));
    notifier watch;
    ASSERT_NE(watch.gNotificationPort, nullptr);
    EXPECT_EQ(watch.removed, 0);
    EXPECT_EQ(watch.callback, nullptr);

    driver.ctl({"remove-card", "1"});
    ASSERT_TRUE(runUntil([&] { return watch.removed == 1; }));

    driver.ctl({"restore-card", "1"});
    ASSERT_TRUE(deliverOne());
    EXPECT_EQ(watch.removed, 1);

    // The returned card is watched again: once the owner clears the flag, a
    // second removal sets it.
    watch.removed = 0;
    driver.ctl({"remove-card", "1"});
    EXPECT_TRUE(runUntil([&] { return watch.removed == 1; }));
}

TEST(PlainNotifier, EveryExistingCardIsWatched)
{
    tw::testing::ScopedDriver driver(cards(3));
    notifier watch;
    for (const char* index : {"0", "2"}) {
        watch.removed = 0;
        driver.ctl({"remove-card", index});
        EXPECT_TRUE(runUntil([&] { return watch.removed == 1; })) << index;
    }
}

TEST(CallbackNotifier, TwoRemovalsThenOneReturn)
{
    tw::testing::ScopedDriver driver(cards(2));
    Calls calls;
    notifier watch(Calls::record, &calls);
    EXPECT_EQ(watch.context, &calls);

    driver.ctl({"remove-card", "0"});
    ASSERT_TRUE(runUntil([&] { return calls.count == 1; }));
    EXPECT_EQ(watch.removed, 1);
    driver.ctl({"remove-card", "1"});
    ASSERT_TRUE(runUntil([&] { return calls.count == 2; }));
    EXPECT_EQ(watch.removed, 1);

    driver.ctl({"restore-card", "1"});
    ASSERT_TRUE(runUntil([&] { return calls.count == 3; }));
    EXPECT_EQ(watch.removed, 0);
}

TEST(CallbackNotifier, NewCardWithoutRemovalIsArmedSilently)
{
    tw::testing::ScopedDriver driver(cards(1));
    Calls calls;
    notifier watch(Calls::record, &calls);

    const int index = driver.ctl({"add-card", R"({"type":3,"name":"Late"})"})["index"];
    ASSERT_TRUE(deliverOne());
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(watch.removed, 0);

    driver.ctl({"remove-card", std::to_string(index)});
    EXPECT_TRUE(runUntil([&] { return calls.count == 1; }));
    EXPECT_EQ(watch.removed, 1);
}

TEST(CallbackNotifier, DestroyedWatchHearsNothing)
{
    tw::testing::ScopedDriver driver(cards(1));
    Calls calls;
    auto gone = std::make_unique<notifier>(Calls::record, &calls);
    notifier kept;
    gone.reset();
    driver.ctl({"remove-card", "0"});
    // The kept watch hears the removal; the destroyed one left the run loop.
    ASSERT_TRUE(runUntil([&] { return kept.removed == 1; }));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
    EXPECT_EQ(calls.count, 0);
}

// The driver only ever sends termination, so other messages (power, busy)
// go to the interest callback directly.
TEST(CallbackNotifier, OnlyTerminationCounts)
{
    tw::testing::ScopedDriver driver(cards(1));
    Calls calls;
    notifier watch(Calls::record, &calls);
    for (natural_t message : {0xE0000230u, 0xE0000280u, 0xE0000120u, 0u, 0xE0000011u}) {
        notifier::MyDeviceInterestCallback(&watch, 0, message, nullptr);
        EXPECT_EQ(calls.count, 0) << std::hex << message;
        EXPECT_EQ(watch.removed, 0) << std::hex << message;
    }
    notifier::MyDeviceInterestCallback(&watch, 0, kIOMessageServiceIsTerminated, nullptr);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(watch.removed, 1);
}

} // namespace

namespace {

// The programs end when their driver goes; a driver that comes back must not
// hide the loss from them, while the MIDI plug-in's watch follows it back.
TEST(DriverRestart, ThePlainWatchKeepsTheLossAndTheCallbackWatchFollowsTheReturn)
{
    auto driver = std::make_unique<tw::testing::ScopedDriver>(cards(2));
    notifier plain;
    Calls calls;
    notifier following(Calls::record, &calls);
    driver.reset();
    ASSERT_TRUE(runUntil([&] { return plain.removed == 1 && following.removed == 1; }));
    EXPECT_EQ(calls.count, 2); // once for each card's service

    driver = std::make_unique<tw::testing::ScopedDriver>(cards(1));
    ASSERT_TRUE(runUntil([&] { return calls.count == 3; }));
    EXPECT_EQ(following.removed, 0);
    EXPECT_EQ(plain.removed, 1);

    driver->ctl({"remove-card", "0"});
    ASSERT_TRUE(runUntil([&] { return calls.count == 4; }));
    EXPECT_EQ(following.removed, 1);
}

} // namespace
