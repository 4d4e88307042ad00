#pragma once
// The call channels of all sessions, watched by whichever session threads are
// awake, a few at a time. Under many busy clients a call is then answered by
// a thread already running instead of by waking its own session's, and
// nobody is woken for it. While nobody watches, each slot asks its client to
// wake the session.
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

    // watchers: how many threads may watch at once (at least one).
    explicit ChannelWatch(size_t watchers);
    ChannelWatch(const ChannelWatch&) = delete;
    ChannelWatch& operator=(const ChannelWatch&) = delete;

    // A session whose channel may take calls: its place, or nothing when
    // there are too many.
    std::optional<size_t> add(DriverSession& session);
    // Once it returns no watcher touches the session at place any more.
    void remove(size_t place);
    // Whether some thread watches every channel now.
    bool watched() const { return active_.load() > 0; }
    // Answers the calls of every channel until none came for patience (for
    // sleeperPatience after a call whose client slept through it) or stop()
    // holds; false at once when enough threads watch already.
    bool watch(std::chrono::nanoseconds patience, std::chrono::nanoseconds sleeperPatience,
               const std::function<bool()>& stop);

private:
    // A watcher's passes over the channels: odd while one is under way.
    struct alignas(64) Watcher {
        std::atomic<bool> taken{false};
        std::atomic<uint64_t> passes{0};
    };

    // One look at every channel, answering what was posted.
    Answered pass(Watcher& watcher, size_t first);
    // Every slot asks its client for a wake-up again.
    void askForWakeUps();

    const size_t watchers_;
    std::array<Watcher, kMaxWatchers> watcher_{};
    std::atomic<size_t> active_{0}; // watchers that cover every channel now
    std::mutex changeMutex_;        // adding and removing
    std::array<std::atomic<DriverSession*>, kMaxChannels> sessions_{};
    std::atomic<size_t> extent_{0}; // no session at or beyond
};

} // namespace tw::kdriver
