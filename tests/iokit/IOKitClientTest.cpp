/*
 * Runs the client library against a real test driver, from listing and opening cards to calls,
 * shared connections and notifications. The tests reach the driver by two ways: the IOKit calls
 * under test, and ctl commands that change the cards or read back the log of what arrived.
 * Notification tests collect callbacks in a Heard object, and those callbacks run only while the
 * test thread turns its run loop, which runUntil does. The driver has to be up before services are
 * listed or watched. Positions in the collected lists identify the services, so the order of the
 * ctl commands matters.
 */
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "iokit/IOObjects.h"
#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace {

using nlohmann::json;

// Drains the iterator and hands the service references to the caller, who has to release them.
std::vector<io_service_t> services()
{
    io_iterator_t iterator = 0;
    EXPECT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    std::vector<io_service_t> found;
    while (io_service_t service = IOIteratorNext(iterator))
        found.push_back(service);
    IOObjectRelease(iterator);
    return found;
}

// Here n is a place in the current listing and not the driver's card number: once card 1 of three
// is removed, place 1 is card 2. The service references are released before returning, since the
// connection does not need them. If there is no such place, the result is 0 and a failure is
// recorded.
io_connect_t openCard(size_t n)
{
    const std::vector<io_service_t> all = services();
    io_connect_t connection = 0;
    EXPECT_GT(all.size(), n);
    if (all.size() > n) {
        EXPECT_EQ(IOServiceOpen(all[n], mach_task_self(), 0, &connection), kIOReturnSuccess);
    }
    for (io_service_t service : all)
        IOObjectRelease(service);
    return connection;
}

std::optional<std::array<uint64_t, 3>> readStatus(io_connect_t connection)
{
    std::array<uint64_t, 3> words{};
    uint32_t count = 3;
    // The count goes in as the room available and comes back as the number of words filled, so a
    // short answer is treated like a failed call.
    if (IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words.data(), &count) != kIOReturnSuccess ||
        count != 3)
        return std::nullopt;
    return words;
}

// Callbacks are delivered on this thread inside CFRunLoopRunInMode, so the condition can read what
// they collect without a lock. Each turn ends after one handled source or 0.05 seconds, then the
// condition is tested again; after ten seconds the wait gives up.
bool runUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
    }
    return true;
}

TEST(IOKitClient, ServicesAreTheCardsInOrder)
{
    tw::testing::ScopedDriver driver(R"([{"type":0,"name":"A"},{"type":3,"name":"B"},{"type":2,"name":"C"}])");
    driver.ctl({"remove-card", "1"});
    EXPECT_EQ(services().size(), 2u);
    for (auto [n, name] : {std::pair{0, "A"}, std::pair{1, "C"}}) {
        const io_connect_t connection = openCard(size_t(n));
        // The first byte starts as non-zero, so a buffer that the call left untouched would not
        // compare equal to the name.
        char slot[kCardNameSize] = {1};
        size_t size = sizeof(slot);
        EXPECT_EQ(IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, slot, &size), kIOReturnSuccess);
        EXPECT_EQ(size, sizeof(slot));
        EXPECT_STREQ(slot, name);
        EXPECT_EQ(IOServiceClose(connection), kIOReturnSuccess);
        // The first close ends the handle, so closing it again has to fail.
        EXPECT_NE(IOServiceClose(connection), kIOReturnSuccess);
    }
    io_iterator_t iterator = 0;
    // A class that nobody publishes is no error: the call succeeds and the iterator is empty.
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("SomethingElse"), &iterator),
              kIOReturnSuccess);
    EXPECT_EQ(IOIteratorNext(iterator), 0u);
    IOObjectRelease(iterator);
}

TEST(IOKitClient, EveryCallFormReachesTheCard)
{
    tw::testing::ScopedDriver driver(R"([{"type":3,"rate":96000}])");
    const io_connect_t connection = openCard(0);
    ASSERT_TRUE(tw::iokit::find<tw::iokit::Connection>(connection)->channel); // the calls below go through it
    const uint64_t write[] = {64, 0xA00};
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelWriteRegister, write, 2, nullptr, nullptr), kIOReturnSuccess);
    // The 99 has to be replaced by the driver's 0, which tells a real reply from an untouched
    // variable.
    uint64_t reply = 99;
    uint32_t replyCount = 1;
    const uint64_t word = 0x00050009;
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelWriteFifoWord, &word, 1, &reply, &replyCount), kIOReturnSuccess);
    EXPECT_EQ(reply, 0u);
    const uint64_t hz = 44100;
    EXPECT_EQ(IOConnectCallMethod(connection, kSelWriteDDSFrequency, &hz, 1, nullptr, 0, nullptr, nullptr, nullptr,
                                  nullptr),
              kIOReturnSuccess);
    // The log keeps the order of the calls and shows the values in decimal: 0xA00 is 2560, and
    // 0x00050009 is 5 * 65536 + 9 = 327689.
    EXPECT_EQ(driver.ctl({"log", "--clear"}), json::parse(R"([{"card":0,"kind":"register","address":64,"value":2560},
        {"card":0,"kind":"fifo","word":327689},{"card":0,"kind":"dds","frequency":44100}])"));

    PEAK_RMS_LEVEL block{};
    size_t size = sizeof(block);
    const uint64_t shown[] = {1, 1, 1};
    EXPECT_EQ(IOConnectCallMethod(connection, kSelReadMeters, shown, 3, nullptr, 0, nullptr, nullptr, &block, &size),
              kIOReturnSuccess);
    EXPECT_EQ(size, sizeof(block));
    EXPECT_EQ(meterWord(block.speedMode), 1u);
    EXPECT_EQ(meterWord(block.cardType), 3u);
    ASSERT_TRUE(readStatus(connection));
    EXPECT_EQ((*readStatus(connection))[1] >> 16, 160u);
    IOServiceClose(connection);
}

TEST(IOKitClient, OutOfBoundsArgumentsAreRefusedHere)
{
    tw::testing::ScopedDriver driver;
    const io_connect_t connection = openCard(0);
    // The zeros are valid values, so only the number of scalars can be the reason for the refusal;
    // the 4097 bytes below work the same way.
    std::vector<uint64_t> scalars(17, 0);
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelWriteRegister, scalars.data(), 17, nullptr, nullptr),
              kIOReturnBadArgument);
    std::vector<uint8_t> big(4097);
    EXPECT_EQ(IOConnectCallStructMethod(connection, kSelWriteMidiData, big.data(), big.size(), nullptr, nullptr),
              kIOReturnBadArgument);
    EXPECT_EQ(IOConnectCallScalarMethod(0xDEAD, kSelReadStatus, nullptr, 0, nullptr, nullptr), kIOReturnNotOpen);
    // A failing call reaches the caller as a non-zero result, and the
    // connection goes on working.
    driver.ctl({"fail", "0", "3"});
    // The injected failure is for selector 3 on card 0 and is used up by one call, so the first
    // read fails and the second succeeds.
    EXPECT_FALSE(readStatus(connection));
    EXPECT_TRUE(readStatus(connection));
    // Fewer output slots than the driver fills: the count says what was kept.
    uint64_t one = 0;
    // With room for one word the call still succeeds, and the count comes back as 1 rather than
    // the three words that the driver supplies.
    uint32_t count = 1;
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, &one, &count), kIOReturnSuccess);
    EXPECT_EQ(count, 1u);
    IOServiceClose(connection);
}

// Eight threads use one connection and therefore one channel. Mixed-up replies would show as a
// wrong name, and lost or swapped writes would show in the driver's log.
TEST(IOKitClient, ThreadsShareAConnection)
{
    tw::testing::ScopedDriver driver(R"([{"type":2}])");
    const io_connect_t connection = openCard(0);
    ASSERT_TRUE(tw::iokit::find<tw::iokit::Connection>(connection)->channel);
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // The address tells which thread wrote and the value is its call number, so the
                // log can be split by thread afterwards.
                const uint64_t write[] = {uint64_t(0x1000 + t), uint64_t(i)};
                if (IOConnectCallScalarMethod(connection, kSelWriteRegister, write, 2, nullptr, nullptr) != 0)
                    ++failures;
                // The card was created without a name, so the expected string is the one that the
                // driver gives a card of type 2.
                char slot[kCardNameSize];
                size_t size = sizeof(slot);
                if (IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, slot, &size) != 0 ||
                    std::strcmp(slot, "4810") != 0)
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    const json log = driver.ctl({"log"});
    // 8 threads times 200 writes make 1600 entries. The name reads in between leave none.
    ASSERT_EQ(log.size(), size_t(kThreads * kCalls));
    // Each thread's writes arrive in its own order.
    std::vector<int> next(kThreads, 0);
    for (const json& entry : log) {
        // next holds the value due from each thread. Threads may interleave freely, but a lost,
        // repeated or reordered write of one thread breaks its count.
        const int t = entry["address"].get<int>() - 0x1000;
        EXPECT_EQ(entry["value"], next[size_t(t)]++);
    }
    IOServiceClose(connection);
}

// Collects what the notifications report, in order of arrival. Its address is handed out as the
// refcon of the callbacks, so it must neither move nor go away while they can still fire.
struct Heard {
    std::vector<io_service_t> published;
    std::vector<std::pair<io_service_t, natural_t>> messages;
    IONotificationPortRef port = nullptr;
    std::vector<io_object_t> interests;

    void arm(io_iterator_t iterator)
    {
        // Reading the iterator to its end is what arms it for the next publication, so the same
        // function serves the first listing and each later callback. An interest is added per
        // service because terminations are reported service by service.
        while (io_service_t service = IOIteratorNext(iterator)) {
            published.push_back(service);
            io_object_t interest = 0;
            EXPECT_EQ(IOServiceAddInterestNotification(port, service, "IOGeneralInterest", interestCallback, this,
                                                       &interest),
                      kIOReturnSuccess);
            interests.push_back(interest);
        }
    }
    static void matchingCallback(void* refcon, io_iterator_t iterator) { static_cast<Heard*>(refcon)->arm(iterator); }
    static void interestCallback(void* refcon, io_service_t service, natural_t message, void*)
    {
        static_cast<Heard*>(refcon)->messages.emplace_back(service, message);
    }
};

// The tests start their driver before calling watch, so cards already present are listed at once.
// The port's run loop source belongs to the thread that runs the test, and that same thread has to
// turn the loop.
class Notifications : public ::testing::Test {
protected:
    void watch()
    {
        heard.port = IONotificationPortCreate(kIOMasterPortDefault);
        ASSERT_NE(heard.port, nullptr);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(heard.port),
                           kCFRunLoopDefaultMode);
        ASSERT_EQ(IOServiceAddMatchingNotification(heard.port, "IOServiceFirstPublish",
                                                   IOServiceMatching(kTidewellServiceClass), Heard::matchingCallback,
                                                   &heard, &iterator),
                  kIOReturnSuccess);
        // Services that exist already come through the returned iterator and not through the
        // callback, so they are taken in here, which also arms the notification.
        heard.arm(iterator);
    }
    void TearDown() override
    {
        // A test that never created a port leaves it null. The source is taken off the run loop
        // before the port that owns it is destroyed.
        if (!heard.port)
            return;
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(heard.port),
                              kCFRunLoopDefaultMode);
        IONotificationPortDestroy(heard.port);
    }

    Heard heard;
    io_iterator_t iterator = 0;
};

TEST_F(Notifications, PublicationAndTerminationArriveOnTheRunLoop)
{
    tw::testing::ScopedDriver driver(R"([{"type":0},{"type":1}])");
    watch();
    ASSERT_EQ(heard.published.size(), 2u);
    EXPECT_TRUE(heard.messages.empty());

    driver.ctl({"remove-card", "1"});
    ASSERT_TRUE(runUntil([&] { return heard.messages.size() == 1; }));
    // Places in published match the cards here because nothing has changed since the first
    // listing: place 1 is card 1.
    EXPECT_EQ(heard.messages[0], std::pair(heard.published[1], kIOMessageServiceIsTerminated));

    driver.ctl({"restore-card", "1"});
    driver.ctl({"add-card", R"({"type":2})"});
    // Two services from the start, the restored card at place 2 and the added one at place 3 make
    // four. Restoring does not revive the old entry.
    ASSERT_TRUE(runUntil([&] { return heard.published.size() == 4; }));
    // The restored card is a new service that can be opened again.
    io_connect_t connection = 0;
    EXPECT_EQ(IOServiceOpen(heard.published[2], mach_task_self(), 0, &connection), kIOReturnSuccess);
    EXPECT_TRUE(readStatus(connection));
    IOServiceClose(connection);

    // An interest that was released hears nothing.
    IOObjectRelease(heard.interests[0]);
    // Card 0 is removed first. Its interest has been released, so the second message has to be for
    // card 2, which is place 3 in published.
    driver.ctl({"remove-card", "0"});
    driver.ctl({"remove-card", "2"});
    ASSERT_TRUE(runUntil([&] { return heard.messages.size() == 2; }));
    EXPECT_EQ(heard.messages[1].first, heard.published[3]);
    // One more pass without waiting gives a stray message for card 0 the chance to show up before
    // the count is checked again.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
    EXPECT_EQ(heard.messages.size(), 2u);
}

// The iterator is deliberately left unread after registration, and the callback only counts.
TEST_F(Notifications, UndrainedIteratorIsNotArmed)
{
    tw::testing::ScopedDriver driver(R"([{"type":0}])");
    heard.port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(heard.port), kCFRunLoopDefaultMode);
    int calls = 0;
    ASSERT_EQ(IOServiceAddMatchingNotification(
                  heard.port, "IOServiceFirstPublish", IOServiceMatching(kTidewellServiceClass),
                  [](void* refcon, io_iterator_t) { ++*static_cast<int*>(refcon); }, &calls, &iterator),
              kIOReturnSuccess);
    driver.ctl({"add-card", R"({"type":1})"});
    // The run loop does handle the port's source when the card is added, yet the callback has to
    // stay silent because the iterator was never read to its end.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(calls, 0);
    int listed = 0;
    while (io_service_t service = IOIteratorNext(iterator)) {
        IOObjectRelease(service);
        ++listed;
    }
    EXPECT_EQ(listed, 2); // the old card and the new one
    driver.ctl({"add-card", R"({"type":1})"});
    // Draining the iterator above armed it, so this second card is the first to cause a callback.
    EXPECT_TRUE(runUntil([&] { return calls == 1; }));
}

// The driver is held by pointer so that it can be stopped in mid-test, while the port and the
// connection live on.
TEST_F(Notifications, DriverGoneFailsCallsAtOnceAndTerminatesEveryService)
{
    auto driver = std::make_unique<tw::testing::ScopedDriver>(R"([{"type":0},{"type":4}])");
    watch();
    const io_connect_t connection = openCard(1);
    ASSERT_TRUE(readStatus(connection));
    driver.reset();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, nullptr, nullptr),
              kIOReturnNotResponding);
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, nullptr, nullptr),
              kIOReturnNotResponding);
    // The limit covers both calls together, so neither may sit out a long timeout before reporting
    // that the driver is gone.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // Both cards are reported as terminated, although a connection was open to only one of them.
    ASSERT_TRUE(runUntil([&] { return heard.messages.size() == 2; }));
    for (const auto& [service, message] : heard.messages)
        EXPECT_EQ(message, kIOMessageServiceIsTerminated);
    // The dead port stays quiet: the loop times out instead of spinning on it.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true), kCFRunLoopRunTimedOut);
    IOServiceClose(connection);
}

} // namespace

namespace {

// A driver that is stopped and started again: the port finds it, and the new
// driver's services reach the matching and can be watched in turn.
TEST_F(Notifications, ADriverThatComesBackPublishesItsServicesAgain)
{
    auto driver = std::make_unique<tw::testing::ScopedDriver>(R"([{"type":0},{"type":4}])");
    watch();
    ASSERT_EQ(heard.published.size(), 2u);
    driver.reset();
    ASSERT_TRUE(runUntil([&] { return heard.messages.size() == 2; }));

    // watch is not called again. The port and the matching made with the first driver have to find
    // the new one, whose card then follows the two old entries at place 2.
    driver = std::make_unique<tw::testing::ScopedDriver>(R"([{"type":2,"name":"Back"}])");
    ASSERT_TRUE(runUntil([&] { return heard.published.size() == 3; }));
    io_connect_t connection = 0;
    ASSERT_EQ(IOServiceOpen(heard.published[2], mach_task_self(), 0, &connection), kIOReturnSuccess);
    char name[kCardNameSize] = {};
    size_t size = sizeof(name);
    EXPECT_EQ(IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, name, &size), kIOReturnSuccess);
    EXPECT_STREQ(name, "Back");
    IOServiceClose(connection);

    driver->ctl({"remove-card", "0"});
    ASSERT_TRUE(runUntil([&] { return heard.messages.size() == 3; }));
    // The new service got its own interest when arm took it in, so its removal arrives as the
    // third message after the two from the first driver's end.
    EXPECT_EQ(heard.messages[2], std::pair(heard.published[2], kIOMessageServiceIsTerminated));
    driver->ctl({"restore-card", "0"});
    // Restoring the card publishes once more, which shows that the iterator was armed again after
    // the new driver's first service.
    EXPECT_TRUE(runUntil([&] { return heard.published.size() == 4; }));
}

} // namespace
