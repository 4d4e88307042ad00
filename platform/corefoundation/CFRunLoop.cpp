/*
 * Waits with poll on a wake descriptor plus one descriptor per source, and performs the sources
 * that are ready. The mutex guards the source list, the stop flag and the host pointer; waiting
 * and callbacks happen outside it, on a retained copy of the list. Other threads change that state
 * first and then write to the wake descriptor, so a sleeping loop looks again. When a host is set,
 * added and removed sources are passed to it as well. Mode arguments are ignored, so a source
 * serves every mode.
 */
#include "corefoundation/CFRunLoop.h"

#include "corefoundation/CFString.h"
#include "corefoundation/RunLoopInternal.h"
#include "mach/HostClock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

// Non-blocking mode lets drainWake stop when the counter is empty instead of hanging there.
__CFRunLoop::__CFRunLoop() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

__CFRunLoop::~__CFRunLoop()
{
    for (CFRunLoopSourceRef source : sources)
        CFRelease(source);
    if (wakeFd >= 0)
        close(wakeFd);
}

namespace {

// On Linux the first thread's id equals the process id.
bool isMainThread() { return gettid() == getpid(); }

// The main thread's loop lives as long as the process.
CFRunLoopRef mainLoop()
{
    static CFRunLoopRef loop = new __CFRunLoop;
    return loop;
}

struct ThreadLoop {
    CFRunLoopRef loop = nullptr;
    // Runs at thread exit and gives up the thread's own loop. The main loop is spared because
    // CFRunLoopGetMain hands it to any thread.
    ~ThreadLoop()
    {
        if (loop && loop != mainLoop())
            CFRelease(loop);
    }
};

thread_local ThreadLoop tThreadLoop;

// Each source is retained under the lock, so it stays alive even if another thread removes it
// during the wait. Balance every call with releaseAll.
std::vector<CFRunLoopSourceRef> retainedSources(CFRunLoopRef loop)
{
    std::lock_guard lock(loop->mutex);
    for (CFRunLoopSourceRef source : loop->sources)
        CFRetain(source);
    return loop->sources;
}

void releaseAll(std::vector<CFRunLoopSourceRef>& sources)
{
    for (CFRunLoopSourceRef source : sources)
        CFRelease(source);
    sources.clear();
}

bool stillAdded(CFRunLoopRef loop, CFRunLoopSourceRef source)
{
    std::lock_guard lock(loop->mutex);
    return std::find(loop->sources.begin(), loop->sources.end(), source) != loop->sources.end();
}

// Reading the request also clears it, so one stop ends one run and not the next.
bool takeStop(CFRunLoopRef loop)
{
    std::lock_guard lock(loop->mutex);
    const bool stop = loop->stopRequested;
    loop->stopRequested = false;
    return stop;
}

void drainWake(CFRunLoopRef loop)
{
    uint64_t count = 0;
    // A successful read resets the event counter to zero; the next one fails and ends the loop.
    while (read(loop->wakeFd, &count, sizeof(count)) > 0) {
    }
}

} // namespace

CFRunLoopRef CFRunLoopGetCurrent()
{
    if (!tThreadLoop.loop)
        tThreadLoop.loop = isMainThread() ? mainLoop() : new __CFRunLoop;
    return tThreadLoop.loop;
}

CFRunLoopRef CFRunLoopGetMain() { return mainLoop(); }

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef)
{
    if (!loop || !source)
        return;
    tw::RunLoopHost* host = nullptr;
    {
        std::lock_guard lock(loop->mutex);
        // Adding a source twice has no effect, so one removal is enough to take it out.
        if (std::find(loop->sources.begin(), loop->sources.end(), source) != loop->sources.end())
            return;
        CFRetain(source);
        loop->sources.push_back(source);
        host = loop->host;
    }
    // Called after the mutex is released, so the host may use this loop's functions without
    // deadlock. Without a host, the wake makes a sleeping poll rebuild its descriptor list.
    if (host)
        host->watch(source, tw::fdSource(source)->fd);
    else
        CFRunLoopWakeUp(loop);
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef)
{
    if (!loop || !source)
        return;
    tw::RunLoopHost* host = nullptr;
    {
        std::lock_guard lock(loop->mutex);
        auto found = std::find(loop->sources.begin(), loop->sources.end(), source);
        if (found == loop->sources.end())
            return;
        loop->sources.erase(found);
        host = loop->host;
    }
    if (host)
        host->unwatch(source);
    // Gives back the reference taken when the source was added. It comes last because this may
    // delete the source, which the host is still given above.
    CFRelease(source);
}

SInt32 CFRunLoopRunInMode(CFStringRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    // Negative times become 0; infinity and NaN become 1e9 seconds. In nanoseconds that is 1e18,
    // which fits in 64 bits.
    const double wanted = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0e9) : 1.0e9;
    const uint64_t deadline = tw::hostClock().nowNanos() + uint64_t(wanted * 1e9);
    // A source whose descriptor was closed under it would wake every poll.
    std::vector<CFRunLoopSourceRef> closed;
    for (;;) {
        if (takeStop(loop))
            return kCFRunLoopRunStopped;
        std::vector<CFRunLoopSourceRef> sources = retainedSources(loop);
        if (sources.empty())
            return kCFRunLoopRunFinished;
        // Skipped sources leave this round's copy only, so their extra reference is released here.
        // They stay in the loop's list until removed.
        std::erase_if(sources, [&](CFRunLoopSourceRef source) {
            const bool skip = std::find(closed.begin(), closed.end(), source) != closed.end();
            if (skip)
                CFRelease(source);
            return skip;
        });
        // The wake descriptor takes slot 0, so sources[i] is found at fds[i + 1].
        std::vector<pollfd> fds{{loop->wakeFd, POLLIN, 0}};
        for (CFRunLoopSourceRef source : sources)
            fds.push_back({tw::fdSource(source)->fd, POLLIN, 0});
        const uint64_t now = tw::hostClock().nowNanos();
        const uint64_t remaining = deadline > now ? deadline - now : 0;
        // Rounds up to whole milliseconds: 1 ns left waits 1 ms, where rounding down would spin
        // with a zero timeout. The cap of 2^30 ms keeps the value within int.
        const int timeout = int(std::min<uint64_t>((remaining + 999'999) / 1'000'000, 1u << 30));
        const int ready = poll(fds.data(), fds.size(), timeout);
        // An interrupted wait is not a failure: revents are still zero, so no source performs and
        // the deadline check decides whether to poll again.
        if (ready < 0 && errno != EINTR) {
            releaseAll(sources);
            return kCFRunLoopRunFinished;
        }
        if (fds[0].revents)
            drainWake(loop);
        bool handled = false;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (fds[i + 1].revents & POLLNVAL)
                closed.push_back(sources[i]);
            // Membership is checked again because an earlier perform in this round may have
            // removed the source. Hang-ups and errors count as ready too.
            if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) || !stillAdded(loop, sources[i]))
                continue;
            // No lock is held, so the callback may add or remove sources or stop the loop.
            tw::fdSource(sources[i])->perform();
            handled = true;
            if (returnAfterSourceHandled)
                break;
        }
        releaseAll(sources);
        if (handled && returnAfterSourceHandled)
            return kCFRunLoopRunHandledSource;
        // A stop requested while sources were being handled wins over the timeout.
        if (ready == 0 || tw::hostClock().nowNanos() >= deadline)
            return takeStop(loop) ? kCFRunLoopRunStopped : kCFRunLoopRunTimedOut;
    }
}

void CFRunLoopRun()
{
    for (;;) {
        // A timeout just starts another long run.
        const SInt32 result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e9, false);
        if (result == kCFRunLoopRunStopped || result == kCFRunLoopRunFinished)
            return;
    }
}

void CFRunLoopStop(CFRunLoopRef loop)
{
    if (!loop)
        return;
    {
        std::lock_guard lock(loop->mutex);
        // The flag must be set before the wake, or the loop could drain the wake, see no request
        // and sleep again.
        loop->stopRequested = true;
    }
    CFRunLoopWakeUp(loop);
}

void CFRunLoopWakeUp(CFRunLoopRef loop)
{
    if (!loop)
        return;
    const uint64_t one = 1;
    // Only an interrupted write is retried. If the counter is full the write fails, but the
    // descriptor is then readable and the loop wakes anyway.
    while (write(loop->wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

namespace tw {

// Acts on the calling thread's loop and moves its sources from the old host to the new one; null
// leaves them to poll alone.
void setRunLoopHost(RunLoopHost* host)
{
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    RunLoopHost* previous = nullptr;
    std::vector<CFRunLoopSourceRef> sources;
    {
        // Swapping the host and copying the list under one lock means that a source added earlier
        // is in the copy and one added later sees the new host.
        std::lock_guard lock(loop->mutex);
        previous = loop->host;
        loop->host = host;
        sources = loop->sources;
        for (CFRunLoopSourceRef source : sources)
            CFRetain(source);
    }
    for (CFRunLoopSourceRef source : sources) {
        if (previous)
            previous->unwatch(source);
        if (host)
            host->watch(source, tw::fdSource(source)->fd);
    }
    releaseAll(sources);
}

} // namespace tw
