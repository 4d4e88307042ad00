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
    // A pass under way may have taken the session before it went.
    for (Watcher& watcher : watcher_) {
        const uint64_t passes = watcher.passes.load();
        if (passes % 2 == 0)
            continue;
        while (watcher.passes.load() == passes)
            std::this_thread::yield();
    }
}

Answered ChannelWatch::pass(Watcher& watcher, size_t first)
{
    watcher.passes.fetch_add(1);
    Answered most = Answered::Nothing;
    const size_t extent = extent_.load();
    for (size_t i = 0; i < extent; ++i)
        if (DriverSession* session = sessions_[(first + i) % extent].load())
            most = std::max(most, session->answerPosted());
    watcher.passes.fetch_add(1);
    return most;
}

void ChannelWatch::askForWakeUps()
{
    const size_t extent = extent_.load();
    for (size_t place = 0; place < extent; ++place)
        if (DriverSession* session = sessions_[place].load())
            session->askForWakeUp();
}

bool ChannelWatch::watch(std::chrono::nanoseconds patience, std::chrono::nanoseconds sleeperPatience,
                         const std::function<bool()>& stop)
{
    size_t index = 0;
    while (index < watchers_ && (watcher_[index].taken.load() || watcher_[index].taken.exchange(true)))
        ++index;
    if (index == watchers_)
        return false;
    Watcher& me = watcher_[index];
    // Watchers start apart, so that they seldom reach for the same call.
    const size_t first = index * kMaxChannels / watchers_;
    active_.fetch_add(1);
    auto until = std::chrono::steady_clock::now() + patience;
    // The most of the calls answered since the last pass that found none: the
    // clock is read only once calls stop.
    Answered since = Answered::Nothing;
    for (;;) {
        // Looked at after every pass: the caller's session has work of its own.
        const Answered answered = pass(me, first);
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
        if (active_.fetch_sub(1) > 1)
            break;
        // The last to leave: a call posted before the slots asked again for
        // wake-ups is seen by this last look, any later one wakes its session.
        askForWakeUps();
        if (pass(me, first) == Answered::Nothing || stop())
            break;
        active_.fetch_add(1);
        until = std::chrono::steady_clock::now() + patience;
    }
    me.taken.store(false);
    return true;
}

} // namespace tw::kdriver
