// Many connections calling at once, more than the driver's threads that
// watch the call channels: each call is answered for its own connection,
// connections come and go under the others' calls, and a request on a
// socket reaches its session while the channels keep other threads busy.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCards = 4;

std::string cardName(int card) { return "Card " + std::to_string(card); }

std::string cardsJson()
{
    std::string json = "[";
    for (int card = 0; card < kCards; ++card)
        json += std::string(card ? "," : "") + "{\"type\":0,\"name\":\"" + cardName(card) + "\"}";
    return json + "]";
}

// Threads enough that most sessions are answered by other sessions' threads.
unsigned busyThreads() { return std::max(8u, std::thread::hardware_concurrency() * 2); }

// The driver with its cards, each named for its place.
class BusyClients : public ::testing::Test {
protected:
    BusyClients()
    {
        io_iterator_t iterator = 0;
        EXPECT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass),
                                               &iterator),
                  kIOReturnSuccess);
        while (const io_service_t service = IOIteratorNext(iterator))
            services_.push_back(service);
        IOObjectRelease(iterator);
        EXPECT_EQ(services_.size(), size_t(kCards));
    }
    ~BusyClients() override
    {
        stopCallers();
        for (io_service_t service : services_)
            IOObjectRelease(service);
    }

    io_connect_t open(int card)
    {
        io_connect_t connection = 0;
        if (size_t(card) >= services_.size() ||
            IOServiceOpen(services_[size_t(card)], mach_task_self(), 0, &connection) != kIOReturnSuccess)
            ++wrong_;
        return connection;
    }

    // Reads the card's name through the connection, counting a wrong answer.
    void check(io_connect_t connection, int card)
    {
        char name[kCardNameSize] = {};
        size_t size = sizeof(name);
        if (IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, name, &size) != kIOReturnSuccess ||
            std::string(name, strnlen(name, size)) != cardName(card))
            ++wrong_;
    }

    // Connections that call until stopCallers.
    void startCallers(unsigned count)
    {
        for (unsigned t = 0; t < count; ++t)
            callers_.emplace_back([this, t] {
                const int card = int(t % kCards);
                const io_connect_t connection = open(card);
                while (!stop_.load())
                    check(connection, card);
                IOServiceClose(connection);
            });
    }
    void stopCallers()
    {
        stop_ = true;
        for (std::thread& caller : callers_)
            caller.join();
        callers_.clear();
    }

    tw::testing::ScopedDriver driver_{cardsJson()};
    std::vector<io_service_t> services_;
    std::atomic<int> wrong_{0};

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> callers_;
};

TEST_F(BusyClients, EveryCallIsAnsweredForItsOwnConnection)
{
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < busyThreads(); ++t)
        threads.emplace_back([&, t] {
            const int card = int(t % kCards);
            const io_connect_t connection = open(card);
            for (int call = 0; call < 2000; ++call)
                check(connection, card);
            IOServiceClose(connection);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong_.load(), 0);
}

TEST_F(BusyClients, ConnectionsComeAndGoWhileOthersCall)
{
    startCallers(busyThreads() / 2);
    std::vector<std::thread> visitors;
    for (int t = 0; t < 4; ++t)
        visitors.emplace_back([&, t] {
            for (int visit = 0; visit < 40; ++visit) {
                const int card = (t + visit) % kCards;
                const io_connect_t connection = open(card);
                for (int call = 0; call < 20; ++call)
                    check(connection, card);
                IOServiceClose(connection);
            }
        });
    for (std::thread& visitor : visitors)
        visitor.join();
    stopCallers();
    EXPECT_EQ(wrong_.load(), 0);
}

// Mapping the MIDI queue goes through the socket of a connection whose
// channel is watched by the busy ones' threads.
TEST_F(BusyClients, RequestsOnTheSocketAreServedWhileOthersCall)
{
    startCallers(busyThreads() / 2);
    const io_connect_t connection = open(0);
    ASSERT_EQ(IOConnectCallScalarMethod(connection, kSelOpenMidi, nullptr, 0, nullptr, nullptr), kIOReturnSuccess);
    for (int round = 0; round < 20; ++round) {
        check(connection, 0);
        mach_vm_address_t address = 0;
        mach_vm_size_t size = 0;
        EXPECT_EQ(IOConnectMapMemory(connection, 0, mach_task_self(), &address, &size, kIOMapAnywhere),
                  kIOReturnSuccess)
            << round;
        EXPECT_GT(size, 0u) << round;
        EXPECT_EQ(IOConnectUnmapMemory(connection, 0, mach_task_self(), address), kIOReturnSuccess) << round;
    }
    IOConnectCallScalarMethod(connection, kSelCloseMidi, nullptr, 0, nullptr, nullptr);
    IOServiceClose(connection);
    stopCallers();
    EXPECT_EQ(wrong_.load(), 0);
}

} // namespace
