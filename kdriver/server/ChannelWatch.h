#pragma once
// The call channels of all sessions, watched by whichever session threads are
// awake, a few at a time, each over a share of the channels of its own.
// Under many busy clients a call is then answered by a thread already
// running instead of by waking its own session's, and nobody is woken for
// it. A share whose watcher makes no headway (its core taken by others) is
// looked at by the other watchers meanwhile. While nobody watches a share,
// each of its slots asks its client to wake the session.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace tw::kdriver {

class DriverSession;

// What a look at one channel did.
enum class Answered { Nothing, Call, CallOfSleeper };

class ChannelWatch {
public:
    static constexpr size_t kMaxChannels = 512;
    static constexpr size_t kMaxWatchers = 64;

    // watchers: how many shares, each watched by one thread at most (at least one).
    explicit ChannelWatch(size_t watchers);
    ChannelWatch(const ChannelWatch&) = delete;
    ChannelWatch& operator=(const ChannelWatch&) = delete;

    // A session whose channel may take calls: its place, or nothing when
    // there are too many.
    std::optional<size_t> add(DriverSession& session);
    // Once it returns no watcher touches the session at place any more.
    void remove(size_t place);
    // Whether a thread watches the share of the channel at place now.
    bool watched(size_t place) const { return watcher_[place % watchers_].covering.load(); }
    // Answers the calls of the share of the channel at place until none came
    // for patience (for sleeperPatience after a call whose client slept
    // through it) or stop() holds; false at once when another thread
    // watches that share.
    bool watch(size_t place, std::chrono::nanoseconds patience, std::chrono::nanoseconds sleeperPatience,
               const std::function<bool()>& stop);

private:
    // A share's watcher, and its passes over the channels: odd while one is under way.
    struct alignas(64) Watcher {
        std::atomic<bool> taken{false};    // a thread holds this record
        std::atomic<bool> covering{false}; // and watches its share
        std::atomic<uint64_t> passes{0};
    };

    // The share's channels, and another's whose watcher made no headway,
    // answering what was posted.
    Answered pass(Watcher& watcher, size_t share, std::array<uint64_t, kMaxWatchers>& seen, size_t& other);
    // One look at share's channels.
    Answered look(size_t share);
    // The share's slots ask their clients for wake-ups again.
    void askForWakeUps(size_t share);

    const size_t watchers_;
    std::array<Watcher, kMaxWatchers> watcher_{};
    std::mutex changeMutex_;        // adding and removing
    std::array<std::atomic<DriverSession*>, kMaxChannels> sessions_{};
    std::atomic<size_t> extent_{0}; // no session at or beyond
};

} // namespace tw::kdriver
