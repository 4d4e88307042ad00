// The client's side of the call channel against a scripted driver: a reply
// that comes after the client went to sleep, nonsense counts in the reply and
// a driver that dies with a call in the slot.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/FrameReader.h"

#include "FirstCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using tw::wire::CallSlot;
using tw::wire::Kind;
using tw::wire::Message;

// Waits for the other thread's store to the slot.
void awaitWord(const std::atomic<uint32_t>& word, uint32_t value)
{
    // Sequentially consistent loads mean that once the value is seen, what the other side wrote
    // before storing it can be read too. There is no time limit, so a value that never comes hangs
    // the test.
    while (word.load() != value)
        std::this_thread::yield();
}

// Serves one card's listing, open and channel, then hands the channel to a script.
class ScriptedDriver {
public:
    using Script = std::function<void(CallSlot& slot, int fd)>;

    // The socket listens before the environment variable names it and before the thread starts. A
    // client that connects right after construction therefore waits in the backlog, even if the
    // thread has not reached accept yet.
    explicit ScriptedDriver(Script script)
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/tw-channel-XXXXXX";
        folder_ = mkdtemp(folder);
        path_ = folder_ + "/driver.sock";
        listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // std::string::copy adds no terminating zero. The last byte of the zeroed array is left
        // out of the copy, so the path stays terminated.
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(listenFd_, 4), 0);
        if (const char* saved = std::getenv("TIDEWELL_DRIVER"))
            savedDriver_ = saved;
        setenv("TIDEWELL_DRIVER", path_.c_str(), 1);
        thread_ = std::thread([this, script = std::move(script)] { serve(script); });
    }
    ~ScriptedDriver()
    {
        // The join comes first because the thread still uses the listening socket. It also means
        // the client must have connected twice and attached its channel, or the wait here does not
        // end.
        thread_.join();
        if (savedDriver_)
            setenv("TIDEWELL_DRIVER", savedDriver_->c_str(), 1);
        else
            unsetenv("TIDEWELL_DRIVER");
        close(listenFd_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }

private:
    static Message replyWith(uint32_t code)
    {
        Message m;
        m.code = code;
        return m;
    }

    // The messages are expected in a fixed order: a listing on the first connection, then open and
    // attach on a second one. An ASSERT here leaves only this function, not the test body, which
    // runs on another thread.
    void serve(const Script& script)
    {
        const int listing = accept(listenFd_, nullptr, nullptr);
        tw::wire::FrameReader listingReader;
        ASSERT_EQ(listingReader.next(listing, tw::wire::kMaxRequestSize).message.kind, Kind::ListServices);
        Message cards = replyWith(0);
        cards.scalars = {1};
        cards.blob.assign(4, 0); // card 0
        ASSERT_TRUE(tw::wire::sendMessage(listing, cards));

        const int fd = accept(listenFd_, nullptr, nullptr);
        tw::wire::FrameReader reader;
        ASSERT_EQ(reader.next(fd, tw::wire::kMaxRequestSize).message.kind, Kind::Open);
        ASSERT_TRUE(tw::wire::sendMessage(fd, replyWith(0)));
        std::vector<int> passed;
        ASSERT_EQ(reader.next(fd, tw::wire::kMaxRequestSize, &passed).message.kind, Kind::AttachCallChannel);
        ASSERT_EQ(passed.size(), 1u);
        std::unique_ptr<tw::wire::CallChannel> channel = tw::wire::CallChannel::map(passed[0]);
        // The mapping outlives its descriptor, so the descriptor can go before the result is
        // checked.
        close(passed[0]);
        ASSERT_TRUE(channel);
        ASSERT_TRUE(tw::wire::sendMessage(fd, replyWith(0)));
        // Once the script returns, the socket is closed, and that is how the client learns that
        // the driver died.
        script(channel->slot(), fd);
        close(fd);
        close(listing);
    }

    std::string folder_;
    std::string path_;
    std::optional<std::string> savedDriver_;
    int listenFd_ = -1;
    std::thread thread_;
};

TEST(CallChannel, ReplyAfterTheClientSleptWakesItAndIsCutToItsBounds)
{
    ScriptedDriver driver([](CallSlot& slot, int fd) {
        // Holding the answer back until the flag is up forces the path where the client has to be
        // woken.
        awaitWord(slot.clientAsleep, 1);
        EXPECT_EQ(slot.data.selector, uint32_t(kSelReadStatus));
        slot.answer.result = 0;
        slot.answer.replyScalarCount = 0xFFFFFFFF;
        slot.answer.replySize = 0xFFFFFFFF;
        for (uint64_t i = 0; i < tw::wire::kMaxScalars; ++i)
            slot.answer.replyScalars[i] = 100 + i;
        // The request's own number is stored as the reply's, and only after the answer is filled
        // in: from this store on the client may read the answer.
        slot.reply.store(slot.request.load());
        // Unless the client saw the reply first and took its flag back.
        uint32_t waiting = 1;
        if (slot.clientAsleep.compare_exchange_strong(waiting, 0))
            tw::wire::wakeWaiters(slot.reply);
    });
    const io_connect_t connection = openFirstCard();
    uint64_t words[3] = {};
    uint32_t count = 3;
    char name[8] = {};
    size_t size = sizeof(name);
    EXPECT_EQ(IOConnectCallMethod(connection, kSelReadStatus, nullptr, 0, nullptr, 0, words, &count, name, &size),
              kIOReturnSuccess);
    // The caller's capacities win over the 0xFFFFFFFF in the reply: 3 scalars and 8 bytes. The
    // script wrote 100 + i, so the last word kept is 102.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(words[2], 102u);
    EXPECT_EQ(size, sizeof(name));
    IOServiceClose(connection);
}

TEST(CallChannel, DriverDeadMidCallFailsItAndEveryLaterCall)
{
    // The first request on a new channel has number 1. The script returns on seeing it without
    // storing a reply, so the socket closes while the call is pending.
    ScriptedDriver driver([](CallSlot& slot, int) { awaitWord(slot.request, 1); });
    const io_connect_t connection = openFirstCard();
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, nullptr, nullptr),
              kIOReturnNotResponding);
    EXPECT_EQ(IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, nullptr, nullptr),
              kIOReturnNotResponding);
    IOServiceClose(connection);
}

} // namespace
