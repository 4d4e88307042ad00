#include "iokit/NotificationPort.h"

#include "iokit/DriverLink.h"

#include <cstring>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tw::iokit {
namespace {

// Reads of the socket per delivery, so that a storm of events cannot keep the
// run loop's thread from everything else.
constexpr int kReadsPerDelivery = 4;
// How often a port whose driver has gone looks for one that came back.
constexpr long kRetryNanos = 250'000'000;

// A descriptor that never becomes readable: it takes the place of the socket
// of a destroyed port, so that no run loop spins on it.
int neverReadable()
{
    static const int fd = eventfd(0, EFD_CLOEXEC);
    return fd;
}

// A descriptor readable every retry period.
int retryTimer()
{
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const itimerspec every{{0, kRetryNanos}, {0, kRetryNanos}};
    if (fd >= 0)
        timerfd_settime(fd, 0, &every, nullptr);
    return fd;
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

void PortCore::silence()
{
    silenced_ = true;
    dup2(neverReadable(), fd_);
}

void PortCore::deliver()
{
    if (silenced_)
        return;
    if (lost_) {
        reconnect();
        return;
    }
    for (int reads = 0;;) {
        while (std::optional<wire::Received> taken = reader_.take(wire::kMaxReplySize)) {
            const wire::Message& event = taken->message;
            if (taken->status != wire::Received::Ok || event.scalars.size() != 1) {
                lose();
                return;
            }
            if (event.kind == wire::Kind::Published)
                published({&event.code, 1}, event.scalars[0], false);
            else if (event.kind == wire::Kind::Terminated)
                terminated(event.code);
        }
        if (reads++ == kReadsPerDelivery)
            return; // the rest at the next delivery: the socket is still readable
        const wire::FrameReader::Pulled pulled = reader_.pull(fd_, wire::kMaxReplySize);
        if (pulled == wire::FrameReader::Pulled::Closed)
            lose();
        if (pulled != wire::FrameReader::Pulled::Data)
            return;
    }
}

// The driver went away: every armed service is gone. The port then waits for
// a driver to come back, as its owner may live on (the MIDI server does).
void PortCore::lose()
{
    noteDriverLost(); // before the owner hears of it and looks again
    terminated(std::nullopt);
    lost_ = true;
    reader_ = {};
    const int timer = retryTimer();
    dup2(timer >= 0 ? timer : neverReadable(), fd_);
    if (timer >= 0)
        close(timer);
}

void PortCore::reconnect()
{
    uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t drained = read(fd_, &expirations, sizeof(expirations));
    const int fd = connectToDriver();
    if (fd < 0)
        return;
    wire::FrameReader reader;
    wire::Message request;
    request.kind = wire::Kind::Subscribe;
    const std::optional<wire::Message> reply = exchange(fd, reader, request);
    if (!reply || reply->code != uint32_t(kIOReturnSuccess) || reply->scalars.size() != 1 ||
        reply->blob.size() % 4 != 0) {
        close(fd);
        return;
    }
    dup2(fd, fd_);
    close(fd);
    reader_ = std::move(reader);
    lost_ = false;
    // Its services, published anew to every matching.
    std::vector<uint32_t> cards(reply->blob.size() / 4);
    if (!cards.empty())
        std::memcpy(cards.data(), reply->blob.data(), reply->blob.size());
    published(cards, reply->scalars[0], true);
}

void PortCore::published(std::span<const uint32_t> cards, uint64_t seq, bool newDriver)
{
    std::vector<Matching> calls;
    {
        std::lock_guard lock(mutex_);
        for (Matching& matching : matchings_) {
            const std::shared_ptr<Iterator> iterator = matching.iterator.lock();
            if (!iterator || (!newDriver && seq <= matching.seq))
                continue;
            // A new driver counts its events afresh; its listing holds all of them so far.
            if (newDriver)
                matching.seq = seq;
            std::lock_guard iteratorLock(iterator->mutex);
            // Armed only once the owner drained what it was given before.
            const bool armed = iterator->cards.empty();
            iterator->cards.insert(iterator->cards.end(), cards.begin(), cards.end());
            if (armed && !cards.empty())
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
