#include "iokit/NotificationPort.h"


#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tw::iokit {
namespace {

constexpr int kMessagesPerDelivery = 64;

// A descriptor that never becomes readable: it takes the place of a socket
// whose driver has gone, so that no run loop spins on the dead socket.
int neverReadable()
{
    static const int fd = eventfd(0, EFD_CLOEXEC);
    return fd;
}

bool readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR));
}

} // namespace

PortCore::~PortCore() { close(fd_); }

void PortCore::addMatching(std::weak_ptr<Iterator> iterator, io_iterator_t handle,
                           IOServiceMatchingCallback callback, void* refCon, uint64_t seq)
{
    std::lock_guard lock(mutex_);
    matchings_.push_back({std::move(iterator), handle, callback, refCon, seq});
}

void PortCore::addInterest(const std::shared_ptr<Interest>& interest)
{
    std::lock_guard lock(mutex_);
    std::erase_if(interests_, [](const std::weak_ptr<Interest>& i) { return i.expired(); });
    interests_.push_back(interest);
}

void PortCore::silence() { dup2(neverReadable(), fd_); }

void PortCore::deliver()
{
    for (int i = 0; i < kMessagesPerDelivery && (reader_.frameBuffered(wire::kMaxReplySize) || readable(fd_)); ++i) {
        const wire::Received received = reader_.next(fd_, wire::kMaxReplySize);
        const wire::Message& event = received.message;
        if (received.status != wire::Received::Ok || event.scalars.size() != 1) {
            terminated(std::nullopt); // the driver went away: every armed service is gone
            silence();
            return;
        }
        if (event.kind == wire::Kind::Published)
            published(event.code, event.scalars[0]);
        else if (event.kind == wire::Kind::Terminated)
            terminated(event.code);
    }
}

void PortCore::published(uint32_t card, uint64_t seq)
{
    std::vector<Matching> calls;
    {
        std::lock_guard lock(mutex_);
        for (const Matching& matching : matchings_) {
            const std::shared_ptr<Iterator> iterator = matching.iterator.lock();
            if (!iterator || seq <= matching.seq)
                continue;
            std::lock_guard iteratorLock(iterator->mutex);
            // Armed only once the owner drained what it was given before.
            const bool armed = iterator->cards.empty();
            iterator->cards.push_back(card);
            if (armed)
                calls.push_back(matching);
        }
    }
    for (const Matching& matching : calls)
        if (matching.callback)
            matching.callback(matching.refCon, matching.handle);
}

void PortCore::terminated(std::optional<uint32_t> card)
{
    std::vector<std::shared_ptr<Interest>> calls;
    {
        std::lock_guard lock(mutex_);
        for (const std::weak_ptr<Interest>& weak : interests_) {
            const std::shared_ptr<Interest> interest = weak.lock();
            if (interest && (!card || interest->card == *card) && interest->armed.exchange(false))
                calls.push_back(interest);
        }
    }
    for (const std::shared_ptr<Interest>& interest : calls)
        if (interest->callback)
            interest->callback(interest->refCon, interest->service, kIOMessageServiceIsTerminated, nullptr);
}

} // namespace tw::iokit
