// The driver drops a client that breaks the protocol and goes on serving the
// others.
#include "kdriver/testing/ScopedDriver.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/FrameReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tw::wire::Kind;
using tw::wire::Message;

// True when the driver closed the socket (within a generous bound).
bool closedByDriver(int fd)
{
    // An end of stream also counts as readable, so poll wakes for it. Only a recv of 0 bytes is a
    // close; leftover data, an error or ten seconds of silence give false.
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 10000) != 1)
        return false;
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

// Builds just the four-byte length prefix in the machine's byte order, with no body behind it.
std::vector<uint8_t> frameWithLength(uint32_t length)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

// A refusal still comes back as a message with a non-zero code. An empty result means that the
// send failed or that no whole reply arrived, as when the driver closes the connection.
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

// The good client opens its card before the first bad one connects and keeps that one connection
// through the cases, so a fault that spilled over to other sessions would show in its next status
// call.
TEST(DaemonRobustness, MalformedClientIsDroppedWhileAnotherIsServed)
{
    tw::testing::ScopedDriver driver;
    const int good = tw::wire::connectUnixSocket(driver.socketPath());
    ASSERT_GE(good, 0);
    ASSERT_TRUE(ask(good, request(Kind::Open, 0)));

    Message badKind = request(Kind::Reply);
    std::vector<uint8_t> unknownKind = tw::wire::encode(request(Kind::Call, 3));
    // Byte 4 is the first after the length prefix and belongs to the kind. The rest of the frame
    // stays well formed, so the kind alone is at fault.
    unknownKind[4] = 77;
    // The first two cases send a length and nothing more, so the driver has to judge them by the
    // number alone, without waiting for a body.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"oversized", frameWithLength(tw::wire::kMaxRequestSize)},
        {"too short for a header", frameWithLength(3)},
        {"unknown kind", unknownKind},
        {"a kind only the driver sends", tw::wire::encode(badKind)},
        {"control that is not a list", tw::wire::encode([] {
             Message m = request(Kind::Control);
             // An empty JSON object parses, so what is wrong here is its shape and not its syntax.
             m.blob = {'{', '}'};
             return m;
         }())},
    };
    for (const auto& [name, bytes] : cases) {
        const int bad = tw::wire::connectUnixSocket(driver.socketPath());
        ASSERT_GE(bad, 0);
        // The driver may close its end at any moment. Without MSG_NOSIGNAL, writing to a closed
        // socket would raise SIGPIPE and end the test program.
        ASSERT_EQ(send(bad, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())) << name;
        EXPECT_TRUE(closedByDriver(bad)) << name;
        close(bad);

        // Selector 3 reads the status, which answers with three scalars.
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
        // Half a frame leaves the driver in the middle of a read when the close reaches it.
        ASSERT_EQ(send(fd, frame.data(), frame.size() / 2, MSG_NOSIGNAL), ssize_t(frame.size() / 2));
        close(fd);
    }
    // The answer shows that the driver still runs after twenty broken connections and still lists
    // its single card.
    EXPECT_EQ(driver.ctl({"cards"}).size(), 1u);
}

// A call made too early and a card that does not exist are answered with an error, and the same
// socket can still open card 0 afterwards. A second open after a successful one gets no reply at
// all.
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

// A connection with its card open and a channel attached, or -1.
int openWithChannel(const std::string& socketPath, std::unique_ptr<tw::wire::CallChannel>& channel)
{
    const int fd = tw::wire::connectUnixSocket(socketPath);
    int memory = -1;
    channel = tw::wire::CallChannel::create(memory);
    const Message attach = request(Kind::AttachCallChannel);
    const int passed[] = {memory};
    // The chain stops at the first step that fails. The card is opened before the channel is
    // attached, and the attach request is sent without ask because ask passes no descriptors.
    const bool attached = fd >= 0 && channel && ask(fd, request(Kind::Open, 0)) &&
                          tw::wire::sendMessage(fd, attach, passed, tw::wire::kMaxRequestSize);
    // Sending a descriptor over a Unix socket gives the receiver its own copy, so this one can be
    // closed as soon as the message is sent.
    close(memory);
    tw::wire::FrameReader reader;
    // The reply to the attach request is still unread at this point. It has to be taken off the
    // socket here, or a later ask would mistake it for its own answer.
    if (!attached || reader.next(fd, tw::wire::kMaxReplySize).message.code != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(DaemonRobustness, GarbageInTheCallSlotClosesOnlyThatSession)
{
    tw::testing::ScopedDriver driver;
    std::unique_ptr<tw::wire::CallChannel> goodChannel;
    const int good = openWithChannel(driver.socketPath(), goodChannel);
    ASSERT_GE(good, 0);
    // Two of the cases lie just one past the limit, which catches a comparison that is off by one;
    // the input size is the largest 32-bit value.
    const std::vector<std::pair<const char*, std::function<void(tw::wire::CallData&)>>> cases = {
        {"too many scalars", [](tw::wire::CallData& d) { d.scalarCount = tw::wire::kMaxScalars + 1; }},
        {"oversized input", [](tw::wire::CallData& d) { d.inputSize = 0xFFFFFFFF; }},
        {"oversized output", [](tw::wire::CallData& d) { d.outputCapacity = tw::wire::kMaxCallStructure + 1; }},
    };
    // The good channel lives through the cases, so its request numbers go on as 1, 2, 3. Each bad
    // client has a fresh channel and starts at 1.
    uint32_t goodSequence = 0;
    for (const auto& [name, spoil] : cases) {
        std::unique_ptr<tw::wire::CallChannel> channel;
        const int bad = openWithChannel(driver.socketPath(), channel);
        ASSERT_GE(bad, 0) << name;
        // The data is spoiled before the request number is stored, since that store is what hands
        // the slot to the driver. The wake follows for a driver that is asleep on it.
        spoil(channel->slot().data);
        channel->slot().request.store(1);
        tw::wire::wakeDriver(channel->slot());
        EXPECT_TRUE(closedByDriver(bad)) << name;
        close(bad);

        tw::wire::CallSlot& slot = goodChannel->slot();
        slot.data.selector = 3; // read status
        slot.data.scalarCount = slot.data.inputSize = slot.data.outputCapacity = 0;
        slot.request.store(++goodSequence);
        tw::wire::wakeDriver(slot);
        // The reply word takes the request's number once the answer is complete. This client spins
        // and never marks itself asleep, so it needs no wake from the driver.
        while (slot.reply.load() != goodSequence)
            std::this_thread::yield();
        EXPECT_EQ(slot.answer.result, 0) << name;
        EXPECT_EQ(slot.answer.replyScalarCount, 3u) << name;
    }
    close(good);
}

TEST(DaemonRobustness, ARequestOnTheSocketReachesADriverAsleepOnItsChannel)
{
    tw::testing::ScopedDriver driver;
    std::unique_ptr<tw::wire::CallChannel> channel;
    const int fd = openWithChannel(driver.socketPath(), channel);
    ASSERT_GE(fd, 0);
    const std::optional<Message> opened = ask(fd, request(Kind::Call, 8)); // open MIDI
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->code, 0u);
    tw::wire::FrameReader reader;
    for (int i = 0; i < 20; ++i) {
        // Each round waits until the driver sleeps on the channel. Otherwise a thread that was
        // still awake might find the request by itself, and the wake below would go untested.
        while (channel->slot().driverAsleep.load() == 0)
            std::this_thread::yield();
        const int notification = eventfd(0, EFD_CLOEXEC);
        const int passed[] = {notification};
        ASSERT_TRUE(tw::wire::sendMessage(fd, request(Kind::SetNotificationPort, 1), passed,
                                          tw::wire::kMaxRequestSize));
        // The request lies in the socket while the sleeper watches the slot. The wake goes through
        // the slot although no call was put there.
        tw::wire::wakeDriver(channel->slot());
        close(notification);
        const tw::wire::Received reply = reader.next(fd, tw::wire::kMaxReplySize);
        ASSERT_EQ(reply.status, tw::wire::Received::Ok);
        EXPECT_EQ(reply.message.code, 0u) << i;
    }
    close(fd);
}

TEST(DaemonRobustness, ChannelMemoryThatCouldShrinkIsRefused)
{
    tw::testing::ScopedDriver driver;
    const int fd = tw::wire::connectUnixSocket(driver.socketPath());
    ASSERT_TRUE(ask(fd, request(Kind::Open, 0)));
    // Without MFD_ALLOW_SEALING no seal against shrinking can be added to this memory. If it
    // shrank while mapped, touching the lost pages would raise SIGBUS in the driver.
    const int memory = memfd_create("unsealed", MFD_CLOEXEC);
    // The size is exactly right, so a wrong size cannot be the reason for the refusal.
    ASSERT_EQ(ftruncate(memory, sizeof(tw::wire::CallSlot)), 0);
    const int passed[] = {memory};
    ASSERT_TRUE(tw::wire::sendMessage(fd, request(Kind::AttachCallChannel), passed, tw::wire::kMaxRequestSize));
    close(memory);
    tw::wire::FrameReader reader;
    const tw::wire::Received reply = reader.next(fd, tw::wire::kMaxReplySize);
    ASSERT_EQ(reply.status, tw::wire::Received::Ok);
    EXPECT_NE(reply.message.code, 0u);
    const std::optional<Message> status = ask(fd, request(Kind::Call, 3)); // the socket still serves calls
    ASSERT_TRUE(status);
    EXPECT_EQ(status->scalars.size(), 3u);
    close(fd);
}

} // namespace
