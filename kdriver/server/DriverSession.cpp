#include "kdriver/server/DriverSession.h"

#include "iokit/IOKitLib.h"
#include "kdriver/sim/ControlCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::kdriver {
namespace {

// A client mid-burst posts its next channel call within this; longer, and
// sleeping is cheaper than looking.
constexpr std::chrono::microseconds kChannelPatience{10};
// A client that had to be woken for its reply posts its next call only after
// its own wake-up. Sleeping through that too would have each side wake the
// other for every call of a burst.
constexpr std::chrono::microseconds kWokenClientPatience{50};
// A session asleep on its channel looks at its socket this often: a client
// that has gone shows there.
constexpr std::chrono::milliseconds kSleepLook{250};

wire::Message replyWith(int32_t result)
{
    wire::Message message;
    message.code = uint32_t(result);
    return message;
}

wire::Message listing(const std::vector<uint32_t>& cards, uint64_t seq, int32_t result = kIOReturnSuccess)
{
    wire::Message message = replyWith(result);
    message.scalars = {seq};
    message.blob.resize(cards.size() * 4);
    if (!cards.empty())
        std::memcpy(message.blob.data(), cards.data(), message.blob.size());
    return message;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The arguments of a Control message: a JSON list of strings.
std::optional<std::vector<std::string>> controlArguments(const std::vector<uint8_t>& blob)
{
    const nlohmann::json list = nlohmann::json::parse(blob.begin(), blob.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array())
        return std::nullopt;
    std::vector<std::string> args;
    for (const nlohmann::json& arg : list) {
        if (!arg.is_string())
            return std::nullopt;
        args.push_back(arg.get<std::string>());
    }
    return args;
}

void closeAll(std::vector<int>& descriptors)
{
    for (int fd : descriptors)
        close(fd);
    descriptors.clear();
}

} // namespace

DriverSession::DriverSession(Simulation& simulation, ChannelWatch& watch, int fd, std::function<void()> ended)
    : sim_(simulation), watch_(watch), fd_(fd), ended_(std::move(ended))
{
}

DriverSession::~DriverSession()
{
    if (thread_.joinable())
        thread_.join();
    closeAll(outDescriptors_);
    if (newsFd_ >= 0)
        close(newsFd_);
    close(fd_);
}

void DriverSession::start()
{
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { serve(); });
}

void DriverSession::shutDown()
{
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    if (wire::CallSlot* slot = wakeSlot_.load()) {
        slot->driverWake.fetch_add(1);
        wire::wakeWaiters(slot->driverWake);
    }
}

void DriverSession::serve()
{
    std::vector<int> descriptors;
    for (;;) {
        // A malformed or oversized message ends only this connection.
        if (!handleBuffered(descriptors) || (channel_ && !serveChannel()))
            break;
        // News goes out only behind what the client has taken.
        if (!flush())
            break;
        collectNews();
        if (!flush())
            break;
        if (out_.empty() && reader_.frameBuffered(wire::kMaxRequestSize))
            continue;
        if (!sleep(descriptors))
            break;
    }
    closeAll(descriptors);
    if (place_)
        watch_.remove(*place_);
    {
        std::lock_guard lock(newsMutex_);
        subscribed_ = false;
    }
    if (client_)
        sim_.close(client_);
    shutdown(fd_, SHUT_RDWR);
    ended_();
    finished_ = true;
}

bool DriverSession::handleBuffered(std::vector<int>& descriptors)
{
    // One reply at a time: a client that does not read its replies gets no more.
    while (out_.empty() && !stopping_) {
        std::optional<wire::Received> received = reader_.take(wire::kMaxRequestSize);
        if (!received)
            return true;
        if (received->status != wire::Received::Ok || !handle(received->message, descriptors))
            return false;
        closeAll(descriptors);
        if (!flush())
            return false;
    }
    return !stopping_;
}

// Waits for the client, the channel or news; false when the session is over.
bool DriverSession::sleep(std::vector<int>& descriptors)
{
    if (stopping_)
        return false;
    if (channel_ && out_.empty())
        return sleepOnChannel(descriptors);
    pollfd watched[2] = {{fd_, short(out_.empty() ? POLLIN : POLLOUT), 0}, {newsFd_, POLLIN, 0}};
    const int ready = poll(watched, newsFd_ >= 0 ? 2 : 1, -1);
    if (ready < 0)
        return errno == EINTR;
    if (watched[1].revents) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = read(newsFd_, &count, sizeof(count));
    }
    if (watched[0].revents & (POLLHUP | POLLERR) && !out_.empty())
        return false;
    if (watched[0].revents && out_.empty())
        return reader_.pull(fd_, wire::kMaxRequestSize, &descriptors) != wire::FrameReader::Pulled::Closed &&
               !stopping_;
    return !stopping_;
}

// Sleeps on the channel's futex, which the client bumps for a call and for a
// request on the socket alike, looking at the socket now and then. While
// other threads watch the channel they answer its calls, and the client
// wakes the session only for a request.
bool DriverSession::sleepOnChannel(std::vector<int>& descriptors)
{
    wire::CallSlot& slot = channel_->slot();
    const uint32_t wake = slot.driverWake.load();
    // Said before the last looks, so a call or request that comes meanwhile is
    // either seen here or brings a wake-up. The last watcher to leave asks
    // for wake-ups itself.
    const bool covered = place_ && watch_.watched(*place_);
    if (!covered)
        slot.driverAsleep.store(1);
    pollfd watched{fd_, POLLIN, 0};
    if ((covered || !callPosted()) && poll(&watched, 1, 0) == 0 && !stopping_ && !channelBroken_) {
        wire::waitWhile(slot.driverWake, wake, kSleepLook);
        poll(&watched, 1, 0);
    }
    slot.driverAsleep.store(0);
    if (watched.revents)
        return reader_.pull(fd_, wire::kMaxRequestSize, &descriptors) != wire::FrameReader::Pulled::Closed &&
               !stopping_;
    return !stopping_;
}

void DriverSession::queue(const wire::Message& message, std::span<const int> descriptors)
{
    std::vector<uint8_t> frame = wire::encode(message);
    if (out_.empty())
        out_ = std::move(frame);
    else
        out_.insert(out_.end(), frame.begin(), frame.end());
    // Kept open until sent, whatever becomes of their owners meanwhile.
    for (int fd : descriptors)
        if (const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0); copy >= 0)
            outDescriptors_.push_back(copy);
}

bool DriverSession::flush()
{
    while (outStart_ < out_.size()) {
        const ssize_t sent = wire::sendAvailable(fd_, std::span(out_).subspan(outStart_), outDescriptors_);
        if (sent < 0)
            return false;
        if (sent == 0)
            return true; // the rest when the client reads
        closeAll(outDescriptors_);
        outStart_ += size_t(sent);
    }
    out_.clear();
    outStart_ = 0;
    return true;
}

void DriverSession::notify(bool published, uint32_t card, uint64_t seq)
{
    std::lock_guard lock(newsMutex_);
    if (!subscribed_ || card >= news_.size())
        return;
    CardNews& news = news_[card];
    news.terminated = news.terminated || !published;
    news.published = published;
    news.seq = seq;
    if (!newsWaiting_) {
        newsWaiting_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(newsFd_, &one, sizeof(one));
    }
}

void DriverSession::collectNews()
{
    if (!out_.empty() || !subscribed_)
        return;
    std::lock_guard lock(newsMutex_);
    if (!newsWaiting_)
        return;
    newsWaiting_ = false;
    for (uint32_t card = 0; card < news_.size(); ++card) {
        CardNews& news = news_[card];
        wire::Message event;
        event.code = card;
        event.scalars = {news.seq};
        // Every termination is told, so that every watch of the old service fires.
        if (news.terminated) {
            event.kind = wire::Kind::Terminated;
            queue(event);
        }
        if (news.published) {
            event.kind = wire::Kind::Published;
            queue(event);
        }
        news = {};
    }
}

bool DriverSession::handle(wire::Message& request, std::vector<int>& descriptors)
{
    using wire::Kind;
    switch (request.kind) {
    case Kind::ListServices: {
        uint64_t seq = 0;
        const std::vector<uint32_t> cards = sim_.publishedCards(seq);
        queue(listing(cards, seq));
        return true;
    }
    case Kind::Open: {
        if (client_)
            return false;
        int32_t result = 0;
        client_ = sim_.open(request.code, result);
        queue(replyWith(result));
        return true;
    }
    case Kind::Call:
        if (request.scalars.size() > wire::kMaxScalars)
            return false;
        queue(call(request));
        return true;
    case Kind::Subscribe:
        // A notification stream is a connection of its own.
        if (subscribed_ || channel_)
            return false;
        queue(subscribe());
        return true;
    case Kind::Control: {
        const std::optional<std::vector<std::string>> args = controlArguments(request.blob);
        if (!args)
            return false;
        const ControlResult result = runControlCommand(sim_, *args);
        wire::Message message = replyWith(result.ok ? 0 : 1);
        message.blob = bytesOf(result.ok ? result.output.dump() : result.error);
        queue(message);
        return true;
    }
    case Kind::SetNotificationPort: {
        if (!client_ || descriptors.size() != 1) {
            queue(replyWith(client_ ? kIOReturnBadArgument : kIOReturnNotOpen));
            return true;
        }
        const int32_t result = sim_.setNotificationDescriptor(*client_, descriptors[0]);
        if (result == kIOReturnSuccess)
            descriptors.clear(); // the queue owns it now
        queue(replyWith(result));
        return true;
    }
    case Kind::AttachCallChannel:
        return !subscribed_ && attachChannel(descriptors);
    case Kind::MapMemory: {
        if (!client_ || request.code != 0) {
            queue(replyWith(client_ ? kIOReturnBadArgument : kIOReturnNotOpen));
            return true;
        }
        int fd = -1;
        uint64_t size = 0;
        const int32_t result = sim_.midiQueueDescriptor(*client_, fd, size);
        wire::Message message = replyWith(result);
        if (result != kIOReturnSuccess) {
            queue(message);
            return true;
        }
        message.scalars = {size};
        const int passed[] = {fd};
        queue(message, passed);
        return true;
    }
    default:
        return false; // only the driver sends the other kinds
    }
}

wire::Message DriverSession::subscribe()
{
    newsFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (newsFd_ < 0)
        return replyWith(kIOReturnNoMemory);
    // The listing and the subscription are one step: no event falls between.
    uint64_t seq = 0;
    const std::vector<uint32_t> cards = sim_.publishedCards(seq, [this] {
        std::lock_guard lock(newsMutex_);
        subscribed_ = true;
    });
    return listing(cards, seq);
}

wire::Message DriverSession::call(const wire::Message& request)
{
    if (!client_)
        return replyWith(kIOReturnNotOpen);
    const CallReply result = sim_.call(*client_, request.code, request.scalars, request.blob, request.arg);
    wire::Message message = replyWith(result.result);
    message.scalars = result.scalars;
    message.blob = result.structure;
    return message;
}

bool DriverSession::attachChannel(std::vector<int>& descriptors)
{
    if (!client_ || channel_ || descriptors.size() != 1) {
        queue(replyWith(client_ ? kIOReturnBadArgument : kIOReturnNotOpen));
        return true;
    }
    channel_ = wire::CallChannel::map(descriptors[0]);
    request_ = std::make_unique<wire::CallRequest>();
    if (!channel_) {
        queue(replyWith(kIOReturnBadArgument));
        return true;
    }
    served_ = channel_->slot().request.load(); // what was there before is no call
    wakeSlot_ = &channel_->slot();
    place_ = watch_.add(*this);
    queue(replyWith(kIOReturnSuccess));
    return true;
}

bool DriverSession::callPosted() const { return channel_->slot().request.load() != served_.load(); }

bool DriverSession::serveChannel()
{
    // A call that the watchers answered before this thread got to it needs
    // no more of them.
    const bool answered = answerPosted() != Answered::Nothing;
    if (!place_ || (!answered && watch_.watched(*place_)))
        return !channelBroken_;
    // The client bumps the wake word for a request on the socket, which only
    // this thread answers.
    wire::CallSlot& slot = channel_->slot();
    const uint32_t wake = slot.driverWake.load();
    watch_.watch(*place_, kChannelPatience, kWokenClientPatience,
                 [&] { return stopping_.load() || channelBroken_.load() || slot.driverWake.load() != wake; });
    return !channelBroken_;
}

Answered DriverSession::answerPosted()
{
    // Looked at before it is taken: watchers that reach for one call at once
    // would otherwise each take the line from the others.
    if (!callPosted() || channelBroken_.load() || answering_.load(std::memory_order_relaxed) ||
        answering_.exchange(true, std::memory_order_acquire))
        return Answered::Nothing;
    // Taken meanwhile by the thread that let go of it.
    Answered answered = Answered::Nothing;
    if (callPosted() && !channelBroken_.load()) {
        answered = answerChannelCall();
        if (answered == Answered::Nothing) {
            channelBroken_ = true;
            wire::CallSlot& slot = channel_->slot();
            slot.driverWake.fetch_add(1);
            wire::wakeWaiters(slot.driverWake);
        }
    }
    answering_.store(false, std::memory_order_release);
    return answered;
}

void DriverSession::askForWakeUp() { channel_->slot().driverAsleep.store(1); }

Answered DriverSession::answerChannelCall()
{
    wire::CallSlot& slot = channel_->slot();
    const uint32_t sequence = slot.request.load();
    if (!wire::readCallRequest(slot.data, *request_))
        return Answered::Nothing;
    const CallReply reply = sim_.call(*client_, request_->selector, request_->scalarSpan(), request_->inputSpan(),
                                      request_->outputCapacity);
    if (!wire::writeCallReply(slot.answer, reply.result, reply.scalars, reply.structure))
        return Answered::Nothing;
    served_ = sequence;
    slot.reply.store(sequence);
    uint32_t waiting = sequence;
    if (!slot.clientAsleep.compare_exchange_strong(waiting, 0))
        return Answered::Call;
    wire::wakeWaiters(slot.reply);
    return Answered::CallOfSleeper;
}

} // namespace tw::kdriver
