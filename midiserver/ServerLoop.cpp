/*
 * A poll loop that serves as the run loop's host: sources are registered with a descriptor, and
 * run() calls perform for those whose descriptor has events. The list sits under mutex_, while
 * polling and performing work on a copy without the lock, so perform may itself call watch() or
 * unwatch().
 */
#include "midiserver/ServerLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>

namespace {

constexpr int kIdleMillis = 1000;

void drain(int fd)
{
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

} // namespace

ServerLoop::ServerLoop() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) { tw::setRunLoopHost(this); }

ServerLoop::~ServerLoop()
{
    tw::setRunLoopHost(nullptr);
    close(wakeFd_);
}

void ServerLoop::watch(CFRunLoopSourceRef source, int fd)
{
    {
        std::lock_guard guard(mutex_);
        std::erase_if(sources_, [&](const auto& entry) { return entry.first == source; });
        sources_.emplace_back(source, fd);
    }
    // Ends a poll already under way on the old copy, so the new descriptor is picked up in the
    // next round.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void ServerLoop::unwatch(CFRunLoopSourceRef source)
{
    std::lock_guard guard(mutex_);
    std::erase_if(sources_, [&](const auto& entry) { return entry.first == source; });
}

std::vector<std::pair<CFRunLoopSourceRef, int>> ServerLoop::watched()
{
    std::lock_guard guard(mutex_);
    // Retained under the lock: a source unwatched during the poll stays alive until run() releases
    // it.
    for (const auto& entry : sources_)
        CFRetain(entry.first);
    return sources_;
}

bool ServerLoop::stillWatched(CFRunLoopSourceRef source)
{
    std::lock_guard guard(mutex_);
    return std::any_of(sources_.begin(), sources_.end(), [&](const auto& entry) { return entry.first == source; });
}

void ServerLoop::run(int stopFd, const std::function<void(CFRunLoopSourceRef)>& perform,
                     const std::function<void()>& idle)
{
    auto lastIdle = std::chrono::steady_clock::now();
    for (;;) {
        const auto sources = watched();
        std::vector<pollfd> fds{{stopFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        for (const auto& [source, fd] : sources)
            fds.push_back({fd, POLLIN, 0});
        const int ready = poll(fds.data(), fds.size(), kIdleMillis);
        // A signal only starts another round; any other poll error ends the loop, as stopFd does,
        // before sources are served.
        const bool stop = ready < 0 ? errno != EINTR : ready > 0 && fds[0].revents;
        if (ready > 0 && !stop) {
            drain(wakeFd_);
            for (size_t i = 0; i < sources.size(); ++i) {
                // The first two entries are stopFd and wakeFd_, so source i sits at i + 2.
                // stillWatched() is asked just before each call, since an earlier perform may have
                // removed a later source.
                const short events = fds[i + 2].revents;
                // A descriptor closed under its source would wake every poll.
                if (events & POLLNVAL)
                    unwatch(sources[i].first);
                else if (events && stillWatched(sources[i].first))
                    perform(sources[i].first);
            }
        }
        for (const auto& entry : sources)
            CFRelease(entry.first);
        if (stop)
            return;
        // Checked after each round and not only when poll times out, so busy sources cannot keep
        // idle from running.
        if (const auto now = std::chrono::steady_clock::now(); now - lastIdle >= std::chrono::milliseconds(kIdleMillis)) {
            lastIdle = now;
            idle();
        }
    }
}
