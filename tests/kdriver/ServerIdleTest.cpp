// How long the server has been without a client, on the host clock, so that
// a started driver can end by itself.
#include "kdriver/server/DriverServer.h"
#include "kdriver/wire/WireSocket.h"
#include "mach/HostClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kSecond = 1'000'000'000;

// Waits (in real time, for the server's threads) until done() holds.
template <typename Done> bool eventually(Done done)
{
    // The deadline uses the steady clock, because the manual host clock stands still unless a test
    // advances it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs a real server on a socket in a temporary folder, with a host clock that moves only when a
// test advances it.
class ServerIdle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the server starts, so that the idle count begins on this clock.
        tw::setHostClock(&clock);
        std::string pattern = (fs::temp_directory_path() / "tidewell-idle-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        std::string error;
        ASSERT_TRUE(server.start(folder + "/driver.sock", error)) << error;
    }
    void TearDown() override
    {
        // The server stops before the clock is taken away, because its threads may still read it.
        server.stop();
        tw::setHostClock(nullptr);
        fs::remove_all(folder);
    }
    // Declared before the server, so it is destroyed after it.
    tw::ManualClock clock;
    std::string folder;
    tw::kdriver::DriverServer server{{tw::kdriver::defaultCardConfig()}};
};

TEST_F(ServerIdle, CountsFromStartUntilAClientComes)
{
    // idleNanos() returns an optional: 0 means idle since just now, while no value means a client
    // is connected.
    EXPECT_EQ(server.idleNanos(), 0u);
    clock.advance(29 * kSecond);
    EXPECT_EQ(server.idleNanos(), 29 * kSecond);
}

TEST_F(ServerIdle, ClientsHoldItBusyAndTheLastOneToLeaveRestartsTheCount)
{
    clock.advance(10 * kSecond);
    const int first = tw::wire::connectUnixSocket(folder + "/driver.sock");
    const int second = tw::wire::connectUnixSocket(folder + "/driver.sock");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Connecting can succeed before the server's threads have taken up the client, so wait for the
    // count to stop before moving the clock.
    ASSERT_TRUE(eventually([&] { return !server.idleNanos(); }));
    clock.advance(60 * kSecond);
    EXPECT_FALSE(server.idleNanos());
    close(first);
    clock.advance(60 * kSecond);
    EXPECT_FALSE(server.idleNanos()) << "one client is still connected";
    close(second);
    ASSERT_TRUE(eventually([&] { return server.idleNanos().has_value(); }));
    // The count starts when the last client leaves, so none of the 130 seconds that passed before
    // are in it.
    EXPECT_EQ(server.idleNanos(), 0u);
    clock.advance(30 * kSecond);
    EXPECT_EQ(server.idleNanos(), 30 * kSecond);
}

} // namespace
