#include "kdriver/server/DriverSession.h"

#include "iokit/IOKitLib.h"
#include "kdriver/sim/ControlCommands.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::kdriver {
namespace {

constexpr int kSpinsForNextRequest = 100;
// A client mid-burst posts its next channel call within this.
constexpr std::chrono::microseconds kChannelPatience{50};

wire::Message replyWith(int32_t result)
{
    wire::Message message;
    message.code = uint32_t(result);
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

DriverSession::DriverSession(Simulation& simulation, int fd, std::function<void()> ended)
    : sim_(simulation), fd_(fd), ended_(std::move(ended))
{
}

DriverSession::~DriverSession()
{
    if (thread_.joinable())
        thread_.join();
    close(fd_);
}

void DriverSession::start()
{
    // A client that stops reading may hold up a reply, and with it the
    // notifications of everyone else, only this long.
    const timeval patience{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
    thread_ = std::thread([this] { serve(); });
}

void DriverSession::shutDown()
{
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
}

void DriverSession::serve()
{
    std::vector<int> descriptors;
    for (;;) {
        if (channel_ && !reader_.frameBuffered(wire::kMaxRequestSize) && !serveChannel())
            break;
        // A client mid-burst sends its next call at once; looking before
        // sleeping saves a wake-up.
        wire::Received received =
            reader_.next(fd_, wire::kMaxRequestSize, &descriptors, channel_ ? 0 : kSpinsForNextRequest);
        // A malformed or oversized message ends only this connection.
        if (received.status != wire::Received::Ok || !handle(received.message, descriptors))
            break;
        // A wake-up may come in one read with the descriptors of the request after it.
        if (received.message.kind != wire::Kind::CallPosted)
            closeAll(descriptors);
    }
    closeAll(descriptors);
    subscribed_ = false;
    if (client_)
        sim_.close(client_);
    shutdown(fd_, SHUT_RDWR);
    ended_();
    finished_ = true;
}

bool DriverSession::reply(const wire::Message& message, std::span<const int> descriptors)
{
    std::lock_guard lock(writeMutex_);
    return wire::sendMessage(fd_, message, descriptors);
}

void DriverSession::push(const wire::Message& message)
{
    const std::vector<uint8_t> frame = wire::encode(message);
    std::lock_guard lock(writeMutex_);
    const ssize_t sent = send(fd_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent != ssize_t(frame.size()))
        shutdown(fd_, SHUT_RDWR);
}

bool DriverSession::handle(wire::Message& request, std::vector<int>& descriptors)
{
    using wire::Kind;
    switch (request.kind) {
    case Kind::ListServices: {
        uint64_t seq = 0;
        const std::vector<uint32_t> cards = sim_.publishedCards(seq);
        wire::Message message;
        message.scalars = {seq};
        message.blob.resize(cards.size() * 4);
        if (!cards.empty())
            std::memcpy(message.blob.data(), cards.data(), message.blob.size());
        return reply(message);
    }
    case Kind::Open: {
        if (client_)
            return false;
        int32_t result = 0;
        client_ = sim_.open(request.code, result);
        return reply(replyWith(result));
    }
    case Kind::Call:
        if (request.scalars.size() > wire::kMaxScalars)
            return false;
        return reply(call(request));
    case Kind::Subscribe: {
        // Events follow the acknowledgement, never precede it.
        std::lock_guard lock(writeMutex_);
        subscribed_ = true;
        return wire::sendMessage(fd_, replyWith(kIOReturnSuccess));
    }
    case Kind::Control: {
        const std::optional<std::vector<std::string>> args = controlArguments(request.blob);
        if (!args)
            return false;
        const ControlResult result = runControlCommand(sim_, *args);
        wire::Message message = replyWith(result.ok ? 0 : 1);
        message.blob = bytesOf(result.ok ? result.output.dump() : result.error);
        return reply(message);
    }
    case Kind::SetNotificationPort: {
        if (!client_ || descriptors.size() != 1)
            return reply(replyWith(client_ ? kIOReturnBadArgument : kIOReturnNotOpen));
        const int32_t result = sim_.setNotificationDescriptor(*client_, descriptors[0]);
        if (result == kIOReturnSuccess)
            descriptors.clear(); // the queue owns it now
        return reply(replyWith(result));
    }
    case Kind::AttachCallChannel:
        return attachChannel(descriptors);
    case Kind::CallPosted:
        return true; // the call itself is in the channel
    case Kind::MapMemory: {
        if (!client_)
            return reply(replyWith(kIOReturnNotOpen));
        if (request.code != 0)
            return reply(replyWith(kIOReturnBadArgument));
        int fd = -1;
        uint64_t size = 0;
        const int32_t result = sim_.midiQueueDescriptor(*client_, fd, size);
        wire::Message message = replyWith(result);
        if (result != kIOReturnSuccess)
            return reply(message);
        message.scalars = {size};
        const int passed[] = {fd};
        return reply(message, passed);
    }
    default:
        return false; // only the driver sends the other kinds
    }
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
    if (!client_)
        return reply(replyWith(kIOReturnNotOpen));
    if (channel_ || descriptors.size() != 1)
        return reply(replyWith(kIOReturnBadArgument));
    channel_ = wire::CallChannel::map(descriptors[0]);
    if (!channel_)
        return reply(replyWith(kIOReturnBadArgument));
    served_ = channel_->slot().request.load(); // what was there before is no call
    return reply(replyWith(kIOReturnSuccess));
}

bool DriverSession::serveChannel()
{
    wire::CallSlot& slot = channel_->slot();
    const auto posted = [&] { return slot.request.load() != served_ || stopping_.load(); };
    for (;;) {
        if (wire::spinFor(kChannelPatience, posted)) {
            if (stopping_)
                return true;
            if (!answerChannelCall())
                return false;
            continue;
        }
        // Said before the last look, so a call posted meanwhile is either
        // seen here or announced on the socket.
        slot.driverAsleep.store(1);
        if (!posted()) {
            pollfd watched{fd_, POLLIN, 0};
            while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
            }
        }
        slot.driverAsleep.store(0);
        if (!posted())
            return true;
    }
}

bool DriverSession::answerChannelCall()
{
    wire::CallSlot& slot = channel_->slot();
    const uint32_t sequence = slot.request.load();
    const std::optional<wire::Message> request = wire::readCallRequest(slot.data);
    if (!request || !wire::writeCallReply(slot.data, call(*request)))
        return false;
    served_ = sequence;
    slot.reply.store(sequence);
    uint32_t waiting = sequence;
    if (slot.clientAsleep.compare_exchange_strong(waiting, 0)) {
        wire::Message done;
        done.kind = wire::Kind::CallDone;
        push(done);
    }
    return true;
}

} // namespace tw::kdriver
