// The driver drops a client that breaks the protocol and goes on serving the
// others.
#include "kdriver/testing/ScopedDriver.h"
#include "kdriver/wire/FrameReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tw::wire::Kind;
using tw::wire::Message;

// True when the driver closed the socket (within a generous bound).
bool closedByDriver(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 10000) != 1)
        return false;
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

std::vector<uint8_t> frameWithLength(uint32_t length)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

std::optional<Message> ask(int fd, Message request)
{
    if (!tw::wire::sendMessage(fd, request, {}, tw::wire::kMaxRequestSize))
        return std::nullopt;
    tw::wire::FrameReader reader;
    tw::wire::Received reply = reader.next(fd, tw::wire::kMaxReplySize);
    if (reply.status != tw::wire::Received::Ok)
        return std::nullopt;
    return reply.message;
}

Message request(Kind kind, uint32_t code = 0)
{
    Message m;
    m.kind = kind;
    m.code = code;
    return m;
}

TEST(DaemonRobustness, MalformedClientIsDroppedWhileAnotherIsServed)
{
    tw::testing::ScopedDriver driver;
    const int good = tw::wire::connectUnixSocket(driver.socketPath());
    ASSERT_GE(good, 0);
    ASSERT_TRUE(ask(good, request(Kind::Open, 0)));

    Message badKind = request(Kind::Reply);
    std::vector<uint8_t> unknownKind = tw::wire::encode(request(Kind::Call, 3));
    unknownKind[4] = 77;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"oversized", frameWithLength(tw::wire::kMaxRequestSize)},
        {"too short for a header", frameWithLength(3)},
        {"unknown kind", unknownKind},
        {"a kind only the driver sends", tw::wire::encode(badKind)},
        {"control that is not a list", tw::wire::encode([] {
             Message m = request(Kind::Control);
             m.blob = {'{', '}'};
             return m;
         }())},
    };
    for (const auto& [name, bytes] : cases) {
        const int bad = tw::wire::connectUnixSocket(driver.socketPath());
        ASSERT_GE(bad, 0);
        ASSERT_EQ(send(bad, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())) << name;
        EXPECT_TRUE(closedByDriver(bad)) << name;
        close(bad);

        Message status = request(Kind::Call, 3);
        const std::optional<Message> reply = ask(good, status);
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->code, 0u) << name;
        EXPECT_EQ(reply->scalars.size(), 3u) << name;
    }
    close(good);
}

TEST(DaemonRobustness, ClientThatHangsUpMidMessageLeavesNoTrace)
{
    tw::testing::ScopedDriver driver;
    for (int i = 0; i < 20; ++i) {
        const int fd = tw::wire::connectUnixSocket(driver.socketPath());
        const std::vector<uint8_t> frame = tw::wire::encode(request(Kind::Open, 0));
        ASSERT_EQ(send(fd, frame.data(), frame.size() / 2, MSG_NOSIGNAL), ssize_t(frame.size() / 2));
        close(fd);
    }
    EXPECT_EQ(driver.ctl({"cards"}).size(), 1u);
}

TEST(DaemonRobustness, CallsBeforeOpenAndSecondOpen)
{
    tw::testing::ScopedDriver driver;
    const int fd = tw::wire::connectUnixSocket(driver.socketPath());
    const std::optional<Message> early = ask(fd, request(Kind::Call, 3));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->code, uint32_t(0xE00002CD)); // not open
    const std::optional<Message> missing = ask(fd, request(Kind::Open, 9));
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->code, 0u);
    ASSERT_TRUE(ask(fd, request(Kind::Open, 0)));
    EXPECT_FALSE(ask(fd, request(Kind::Open, 0))); // one card per connection
    close(fd);
}

} // namespace
