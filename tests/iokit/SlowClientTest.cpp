// A client that stops reading its socket stalls nobody else, and a
// subscriber that is slow to read still learns the latest state of every
// card once it reads again.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/testing/ScopedDriver.h"
#include "kdriver/wire/FrameReader.h"

#include "FirstCard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tw::wire::Kind;
using tw::wire::Message;
using Clock = std::chrono::steady_clock;

Message request(Kind kind)
{
    Message m;
    m.kind = kind;
    return m;
}

// A socket whose reader takes as little as the kernel lets it hold.
int subscribedButDeaf(const std::string& socketPath)
{
    const int fd = tw::wire::connectUnixSocket(socketPath);
    const int small = 1;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    tw::wire::FrameReader reader;
    if (!tw::wire::sendMessage(fd, request(Kind::Subscribe), {}, tw::wire::kMaxRequestSize) ||
        reader.next(fd, tw::wire::kMaxReplySize).message.code != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Another program's open and status read, in microseconds.
double openAndReadStatus()
{
    const Clock::time_point start = Clock::now();
    const io_connect_t connection = openFirstCard();
    uint64_t words[3];
    uint32_t count = 3;
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words, &count), kIOReturnSuccess);
    IOServiceClose(connection);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Events that are already waiting, read until the socket has been quiet for a moment.
std::vector<Message> drain(int fd, tw::wire::FrameReader& reader)
{
    std::vector<Message> events;
    for (;;) {
        while (std::optional<tw::wire::Received> taken = reader.take(tw::wire::kMaxReplySize)) {
            EXPECT_EQ(taken->status, tw::wire::Received::Ok);
            events.push_back(taken->message);
        }
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, 200) != 1)
            return events;
        if (reader.pull(fd, tw::wire::kMaxReplySize) == tw::wire::FrameReader::Pulled::Closed) {
            ADD_FAILURE() << "the driver dropped the subscriber";
            return events;
        }
    }
}

TEST(SlowClient, DeafSubscriberThroughACardStormStallsNobodyAndHearsTheEnd)
{
    tw::testing::ScopedDriver driver(R"([{"type":0},{"type":2}])");
    const int deaf = subscribedButDeaf(driver.socketPath());
    ASSERT_GE(deaf, 0);
    double slowest = 0;
    // More events than the socket holds.
    for (int cycle = 0; cycle < 600; ++cycle) {
        driver.ctl({"remove-card", "1"});
        driver.ctl({"restore-card", "1"});
        if (cycle % 60 == 0)
            slowest = std::max(slowest, openAndReadStatus());
    }
    driver.ctl({"remove-card", "0"});
    ::testing::Test::RecordProperty("slowest_open_and_status_us", std::to_string(slowest));
    std::printf("slowest open and status read during the storm: %.0f us\n", slowest);

    tw::wire::FrameReader reader;
    const std::vector<Message> events = drain(deaf, reader);
    std::map<uint32_t, Kind> last;
    for (const Message& event : events)
        last[event.code] = event.kind;
    EXPECT_EQ(last[0], Kind::Terminated);
    EXPECT_EQ(last[1], Kind::Published);
    // What the socket could not hold was coalesced, not queued without end.
    EXPECT_LT(events.size(), 1201u);
    close(deaf);
}

TEST(SlowClient, UnreadLargeReplyStallsNobody)
{
    tw::testing::ScopedDriver driver(R"([{"type":0}])");
    const io_connect_t writer = openFirstCard();
    for (uint64_t word = 0; word < 100000; ++word) {
        uint64_t reply = 0;
        uint32_t count = 1;
        const uint64_t in = (word % 1456) << 16;
        IOConnectCallScalarMethod(writer, kSelWriteFifoWord, &in, 1, &reply, &count);
    }
    IOServiceClose(writer);
    // Asks for the whole log and never reads it.
    const int deaf = tw::wire::connectUnixSocket(driver.socketPath());
    Message log = request(Kind::Control);
    const std::string args = R"(["log"])";
    log.blob.assign(args.begin(), args.end());
    ASSERT_TRUE(tw::wire::sendMessage(deaf, log, {}, tw::wire::kMaxRequestSize));
    double slowest = 0;
    for (int i = 0; i < 20; ++i)
        slowest = std::max(slowest, openAndReadStatus());
    EXPECT_EQ(driver.ctl({"cards"}).size(), 1u);
    ::testing::Test::RecordProperty("slowest_open_and_status_us", std::to_string(slowest));
    std::printf("slowest open and status read beside an unread log: %.0f us\n", slowest);
    close(deaf);
}

} // namespace
