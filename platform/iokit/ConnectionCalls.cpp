#include "iokit/ConnectionCalls.h"

#include "iokit/DriverLink.h"

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <unistd.h>

namespace tw::iokit {
namespace {

using std::chrono::nanoseconds;

// A driver that is awake answers well within this; one that is not is
// cheaper to sleep through than to watch.
constexpr nanoseconds kReplyPatience{5'000};
// Past that a client gives its core away between looks for a while: with
// more busy clients than cores the driver's threads need it, and a client
// asleep would be woken late by a scheduler busy with the others.
constexpr nanoseconds kYieldingPatience{50'000};
// A client asleep looks at its socket this often: a driver that has gone
// shows there.
constexpr nanoseconds kSleepLook{50'000'000};

// The driver sends nothing on the socket of a connection while a channel call
// is out: anything there is its end.
bool driverGone(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) != 0;
}

// With the connection's lock held; false when the driver has gone.
bool callThroughChannel(Connection& connection, CallArguments& call, IOReturn& result)
{
    wire::CallSlot& slot = connection.channel->slot();
    if (!wire::writeCallRequest(slot.data, call.selector, call.scalars, call.input, uint32_t(call.output.size()))) {
        result = kIOReturnBadArgument;
        return true;
    }
    // Zero names no call: a client asleep waits for a call's sequence.
    connection.sequence = connection.sequence == UINT32_MAX ? 1 : connection.sequence + 1;
    const uint32_t sequence = connection.sequence;
    slot.request.store(sequence);
    const bool woken = wire::wakeDriver(slot);
    const auto answered = [&] { return slot.reply.load() == sequence; };
    // A driver that had to be woken answers only after its own wake-up: a
    // timer's call every 30 ms would spin through all of that.
    const bool quick = woken ? wire::spinFor(nanoseconds{0}, answered)
                             : wire::spinFor(kReplyPatience, answered) || wire::yieldFor(kYieldingPatience, answered);
    if (!quick) {
        // Said before the last look, so a reply given meanwhile is either seen
        // here or comes with a wake-up.
        slot.clientAsleep.store(sequence);
        for (uint32_t seen = slot.reply.load(); seen != sequence; seen = slot.reply.load()) {
            wire::waitWhile(slot.reply, seen, kSleepLook);
            if (!answered() && driverGone(connection.fd))
                return false;
        }
        uint32_t waiting = sequence;
        slot.clientAsleep.compare_exchange_strong(waiting, 0);
    }
    result = wire::readCallReply(slot.answer, call.outputScalars, call.outputScalarCount, call.output,
                                 call.outputSize);
    return true;
}

// The same on the socket, for a connection without a channel.
bool callThroughSocket(Connection& connection, CallArguments& call, IOReturn& result)
{
    wire::Message request;
    request.kind = wire::Kind::Call;
    request.code = call.selector;
    request.arg = uint32_t(call.output.size());
    request.scalars.assign(call.scalars.begin(), call.scalars.end());
    request.blob.assign(call.input.begin(), call.input.end());
    const std::optional<wire::Message> reply = exchange(connection.fd, connection.reader, request);
    if (!reply)
        return false;
    call.outputScalarCount = uint32_t(std::min(reply->scalars.size(), call.outputScalars.size()));
    std::copy_n(reply->scalars.begin(), call.outputScalarCount, call.outputScalars.begin());
    call.outputSize = std::min(reply->blob.size(), call.output.size());
    std::copy_n(reply->blob.begin(), call.outputSize, call.output.begin());
    result = IOReturn(reply->code);
    return true;
}

} // namespace

void attachCallChannel(Connection& connection)
{
    int memory = -1;
    std::unique_ptr<wire::CallChannel> channel = wire::CallChannel::create(memory);
    if (!channel)
        return;
    wire::Message request;
    request.kind = wire::Kind::AttachCallChannel;
    const int passed[] = {memory};
    const std::optional<wire::Message> reply = connectionExchange(connection, request, passed);
    close(memory);
    std::lock_guard lock(connection.mutex);
    if (reply && reply->code == 0)
        connection.channel = std::move(channel);
}

IOReturn connectionCall(Connection& connection, CallArguments& call)
{
    std::lock_guard lock(connection.mutex);
    if (connection.dead)
        return kIOReturnNotResponding;
    IOReturn result = kIOReturnSuccess;
    const bool answered = connection.channel ? callThroughChannel(connection, call, result)
                                             : callThroughSocket(connection, call, result);
    if (!answered) {
        connection.dead = true;
        return kIOReturnNotResponding;
    }
    return result;
}

std::optional<wire::Message> connectionExchange(Connection& connection, const wire::Message& request,
                                                std::span<const int> send, std::vector<int>* received)
{
    std::lock_guard lock(connection.mutex);
    if (connection.dead)
        return std::nullopt;
    if (!wire::sendMessage(connection.fd, request, send, wire::kMaxRequestSize)) {
        connection.dead = true;
        return std::nullopt;
    }
    if (connection.channel)
        wire::wakeSession(connection.channel->slot());
    std::optional<wire::Message> reply = awaitReply(connection.fd, connection.reader, received);
    if (!reply)
        connection.dead = true;
    return reply;
}

} // namespace tw::iokit
