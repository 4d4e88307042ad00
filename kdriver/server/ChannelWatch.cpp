#include "kdriver/server/ChannelWatch.h"

#include "kdriver/server/DriverSession.h"

#include <algorithm>
#include <thread>

namespace tw::kdriver {

ChannelWatch::ChannelWatch(size_t watchers) : watchers_(std::clamp<size_t>(watchers, 1, kMaxWatchers)) {}

std::optional<size_t> ChannelWatch::add(DriverSession& session)
{
    std::lock_guard lock(changeMutex_);
    for (size_t place = 0; place < kMaxChannels; ++place) {
        if (sessions_[place].load())
            continue;
        sessions_[place].store(&session);
        if (place >= extent_.load())
            extent_.store(place + 1);
        return place;
    }
    return std::nullopt;
}

void ChannelWatch::remove(size_t place)
{
    {
        std::lock_guard lock(changeMutex_);
        sessions_[place].store(nullptr);
    }
    // A pass under way (or a watcher's last look as it leaves) may have taken
    // the session before it went.
    for (Watcher& watcher : watcher_) {
        const uint64_t passes = watcher.passes.load();
        if (passes % 2 == 0)
            continue;
        while (watcher.passes.load() == passes)
            std::this_thread::yield();
    }
}

Answered ChannelWatch::look(size_t share)
{
    Answered most = Answered::Nothing;
    const size_t extent = extent_.load();
    for (size_t place = share; place < extent; place += watchers_)
        if (DriverSession* session = sessions_[place].load())
            most = std::max(most, session->answerPosted());
    return most;
}

Answered ChannelWatch::pass(Watcher& watcher, size_t share, std::array<uint64_t, kMaxWatchers>& seen, size_t& other)
{
    watcher.passes.fetch_add(1);
    Answered most = look(share);
    if (watchers_ > 1) {
        // Another share, in turn: one whose watcher made no pass since the
        // last look at it is kept from its core, and is looked at here.
        other = (other + 1) % watchers_ == share ? (other + 2) % watchers_ : (other + 1) % watchers_;
        const Watcher& them = watcher_[other];
        const uint64_t theirs = them.passes.load();
        if (them.covering.load() && theirs == seen[other])
            most = std::max(most, look(other));
        seen[other] = theirs;
    }
    watcher.passes.fetch_add(1);
    return most;
}

void ChannelWatch::askForWakeUps(size_t share)
{
    const size_t extent = extent_.load();
    for (size_t place = share; place < extent; place += watchers_)
        if (DriverSession* session = sessions_[place].load())
            session->askForWakeUp();
}

bool ChannelWatch::watch(size_t place, std::chrono::nanoseconds patience, std::chrono::nanoseconds sleeperPatience,
                         const std::function<bool()>& stop)
{
    const size_t share = place % watchers_;
    Watcher& me = watcher_[share];
    if (me.taken.load() || me.taken.exchange(true))
        return false;
    me.covering.store(true);
    std::array<uint64_t, kMaxWatchers> seen{};
    size_t other = share;
    auto until = std::chrono::steady_clock::now() + patience;
    // The most of the calls answered since the last pass that found none: the
    // clock is read only once calls stop.
    Answered since = Answered::Nothing;
    for (;;) {
        // Looked at after every pass: the caller's session has work of its own.
        const Answered answered = pass(me, share, seen, other);
        const bool stopping = stop();
        if (answered != Answered::Nothing && !stopping) {
            since = std::max(since, answered);
            continue;
        }
        if (since != Answered::Nothing) {
            // A client woken for its reply posts its next call only after its
            // own wake-up.
            until = std::chrono::steady_clock::now() + (since == Answered::CallOfSleeper ? sleeperPatience : patience);
            since = Answered::Nothing;
        }
        if (!stopping && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            continue;
        }
        // A call posted before the slots asked again for wake-ups is seen by
        // this last look, any later one wakes its session.
        me.covering.store(false);
        me.passes.fetch_add(1);
        askForWakeUps(share);
        const Answered last = look(share);
        me.passes.fetch_add(1);
        if (last == Answered::Nothing || stop())
            break;
        me.covering.store(true);
        until = std::chrono::steady_clock::now() + patience;
    }
    me.taken.store(false);
    return true;
}

} // namespace tw::kdriver
