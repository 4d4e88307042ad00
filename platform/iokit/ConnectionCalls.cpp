#include "iokit/ConnectionCalls.h"

#include "iokit/DriverLink.h"

#include <unistd.h>

namespace tw::iokit {
namespace {

// Most calls are answered well within this; a longer one is worth a wake-up.
constexpr std::chrono::microseconds kReplyPatience{200};

// With the connection's lock held.
std::optional<wire::Message> callThroughChannel(Connection& connection, const wire::Message& request)
{
    wire::CallSlot& slot = connection.channel->slot();
    if (!wire::writeCallRequest(slot.data, request))
        return std::nullopt;
    // Zero names no call: a client asleep waits for a call's sequence.
    connection.sequence = connection.sequence == UINT32_MAX ? 1 : connection.sequence + 1;
    const uint32_t sequence = connection.sequence;
    slot.request.store(sequence);
    // Whoever takes the flag back owes the wake-up, so none is sent twice.
    const bool woken = slot.driverAsleep.exchange(0) != 0;
    if (woken) {
        wire::Message posted;
        posted.kind = wire::Kind::CallPosted;
        if (!wire::sendMessage(connection.fd, posted, {}, wire::kMaxRequestSize))
            return std::nullopt;
    }
    const auto answered = [&] { return slot.reply.load() == sequence; };
    // A driver that had to be woken answers only after its own wake-up: a
    // timer's call every 30 ms would spin through all of that.
    if (!wire::spinFor(woken ? std::chrono::microseconds{0} : kReplyPatience, answered)) {
        // Said before the last look, so a reply given meanwhile is either seen
        // here or announced on the socket, which also tells of a driver gone.
        slot.clientAsleep.store(sequence);
        uint32_t waiting = sequence;
        if (!answered() || !slot.clientAsleep.compare_exchange_strong(waiting, 0)) {
            // The driver took the flag: its CallDone is on the way.
            const wire::Received done = connection.reader.next(connection.fd, wire::kMaxReplySize);
            if (done.status != wire::Received::Ok || done.message.kind != wire::Kind::CallDone || !answered())
                return std::nullopt;
        }
    }
    return wire::readCallReply(slot.data);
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

std::optional<wire::Message> connectionCall(Connection& connection, const wire::Message& request)
{
    std::lock_guard lock(connection.mutex);
    if (connection.dead)
        return std::nullopt;
    std::optional<wire::Message> reply = connection.channel
                                             ? callThroughChannel(connection, request)
                                             : exchange(connection.fd, connection.reader, request);
    if (!reply)
        connection.dead = true;
    return reply;
}

std::optional<wire::Message> connectionExchange(Connection& connection, const wire::Message& request,
                                                std::span<const int> send, std::vector<int>* received)
{
    std::lock_guard lock(connection.mutex);
    if (connection.dead)
        return std::nullopt;
    std::optional<wire::Message> reply = exchange(connection.fd, connection.reader, request, send, received);
    if (!reply)
        connection.dead = true;
    return reply;
}

} // namespace tw::iokit
