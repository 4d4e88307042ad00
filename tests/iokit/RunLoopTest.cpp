/*
 * Exercises run loops whose sources watch file descriptors, with pipes to supply the events: a
 * byte written to one end makes the other readable, and the loop performs the source's callback on
 * the thread that runs it. The run's return value tells why it ended: no sources, time up, source
 * handled or stopped. Other tests change the loop from a second thread or from inside a callback,
 * where lifetime and order matter most. The RunLoopHost tests hand a thread's sources to an
 * outside loop and take them back.
 */
#include "corefoundation/CFRunLoop.h"
#include "corefoundation/RunLoopSource.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

// A pipe whose read end feeds a source that counts and drains.
class PipeSource {
public:
    // The callback reads a single byte, so performed rises by one for each poke. It captures this,
    // so the object must stay where it is, and a test must take the source out of the loop before
    // the object goes.
    PipeSource()
    {
        EXPECT_EQ(pipe(fds_), 0);
        source = tw::createFdRunLoopSource(fds_[0], [this] {
            char byte;
            if (read(fds_[0], &byte, 1) == 1)
                ++performed;
        });
    }
    ~PipeSource()
    {
        // The source is released before its descriptor is closed, so that it does not outlive the
        // descriptor it watches.
        CFRelease(source);
        close(fds_[0]);
        close(fds_[1]);
    }
    void poke() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

    CFRunLoopSourceRef source;
    int performed = 0;

private:
    int fds_[2];
};

TEST(RunLoop, EachThreadHasItsOwn)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    EXPECT_EQ(here, CFRunLoopGetCurrent());
    CFRunLoopRef there = nullptr;
    std::thread([&] { there = CFRunLoopGetCurrent(); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(CFRunLoopGetMain(), here); // gtest runs on the main thread
}

TEST(RunLoop, WithoutSourcesItIsFinished)
{
    // The 10 seconds are not waited out: with no source there is nothing to wait for and the run
    // ends at once.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, false), kCFRunLoopRunFinished);
}

TEST(RunLoop, ReadableSourceIsPerformedAndReturnsWhenAsked)
{
    PipeSource pipe;
    CFRunLoopAddSource(CFRunLoopGetCurrent(), pipe.source, kCFRunLoopDefaultMode);
    // A time of zero polls once. The source is in the loop but its pipe is empty, so the run
    // reports time up and not finished.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, true), kCFRunLoopRunTimedOut);
    pipe.poke();
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(pipe.performed, 1);
    // Without returnAfterSourceHandled it goes on until the time is up.
    pipe.poke();
    pipe.poke();
    // Both waiting bytes are handled within this one run, one perform each, which takes the count
    // from 1 to 3.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(pipe.performed, 3);
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), pipe.source, kCFRunLoopDefaultMode);
    // The count is back to the creator's own reference, so the loop has given up the one it held.
    EXPECT_EQ(CFGetRetainCount(pipe.source), 1);
}

TEST(RunLoop, StopFromAnotherThreadEndsRun)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Set by the callback, which proves that the loop is running. A promise can be set only once,
    // and only one byte is written.
    std::promise<void> running;
    CFRunLoopSourceRef source = tw::createFdRunLoopSource(fds[0], [&] {
        char byte;
        if (read(fds[0], &byte, 1) == 1)
            running.set_value();
    });
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode);
    // The stop comes while the loop runs: once it has performed a source.
    std::thread stopper([&] {
        EXPECT_EQ(write(fds[1], "x", 1), 1);
        running.get_future().wait();
        CFRunLoopStop(loop);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, false), kCFRunLoopRunStopped);
    stopper.join();
    // A stop ends one run only.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false), kCFRunLoopRunTimedOut);
    CFRunLoopRemoveSource(loop, source, kCFRunLoopDefaultMode);
    CFRelease(source);
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoop, SourceAddedFromAnotherThreadIsWatchedAtOnce)
{
    PipeSource pipe;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    PipeSource keepAlive; // so the loop has something to wait on
    CFRunLoopAddSource(loop, keepAlive.source, kCFRunLoopDefaultMode);
    std::thread adder([&] {
        CFRunLoopAddSource(loop, pipe.source, kCFRunLoopDefaultMode);
        pipe.poke();
    });
    // The source may be added before or during a run, and a run may end for some other reason than
    // this source, so the test runs the loop again until it was performed. Only running into the
    // 10 seconds counts as a failure, since it means the new source went unnoticed.
    while (pipe.performed == 0)
        ASSERT_NE(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunTimedOut);
    adder.join();
    CFRunLoopRemoveSource(loop, pipe.source, kCFRunLoopDefaultMode);
    CFRunLoopRemoveSource(loop, keepAlive.source, kCFRunLoopDefaultMode);
}

TEST(RunLoop, SourceRemovedByAnotherSourceIsNotPerformed)
{
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    // The callbacks look the other source up here when they run, so both entries must be filled
    // before the loop starts. Callback 0 removes source 1 and callback 1 removes source 0.
    CFRunLoopSourceRef sources[2] = {};
    int performed = 0;
    // Whichever runs first takes the other out.
    for (int i = 0; i < 2; ++i)
        sources[i] = tw::createFdRunLoopSource(i ? b[0] : a[0], [&, i] {
            ++performed;
            CFRunLoopRemoveSource(loop, sources[1 - i], kCFRunLoopDefaultMode);
        });
    for (CFRunLoopSourceRef source : sources)
        CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode);
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "x", 1), 1);
    // Both pipes are readable when the run starts, so both sources may be found ready together.
    // The second must be skipped although it was ready. No callback reads its byte, and the zero
    // time keeps the survivor from being performed again.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(performed, 1);
    for (CFRunLoopSourceRef source : sources) {
        // One of the two has already been removed by a callback, so removing a source that is not
        // in the loop must do no harm.
        CFRunLoopRemoveSource(loop, source, kCFRunLoopDefaultMode);
        CFRelease(source);
    }
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

// Only notes what it is asked to watch. It polls nothing, so the test itself has to perform a
// source.
class FakeHost : public tw::RunLoopHost {
public:
    void watch(CFRunLoopSourceRef source, int fd) override { watched[source] = fd; }
    void unwatch(CFRunLoopSourceRef source) override { watched.erase(source); }
    std::map<CFRunLoopSourceRef, int> watched;
};

TEST(RunLoopHost, CarriesTheThreadsSources)
{
    PipeSource early;
    PipeSource late;
    // A thread of its own gives the test a fresh loop and keeps the host away from the main
    // thread's loop, which the other tests use.
    std::thread([&] {
        CFRunLoopRef loop = CFRunLoopGetCurrent();
        CFRunLoopAddSource(loop, early.source, kCFRunLoopDefaultMode);
        FakeHost host;
        tw::setRunLoopHost(&host);
        EXPECT_EQ(host.watched.size(), 1u); // sources already added move to the host
        CFRunLoopAddSource(loop, late.source, kCFRunLoopDefaultMode);
        EXPECT_EQ(host.watched.size(), 2u);
        EXPECT_EQ(host.watched.count(late.source), 1u);

        // The host calls perform when it sees the descriptor readable.
        late.poke();
        tw::performRunLoopSource(late.source);
        EXPECT_EQ(late.performed, 1);

        CFRunLoopRemoveSource(loop, late.source, kCFRunLoopDefaultMode);
        EXPECT_EQ(host.watched.count(late.source), 0u);
        // The host is a local variable and must be taken out before it goes. The source still in
        // the loop is unwatched on the way.
        tw::setRunLoopHost(nullptr);
        EXPECT_TRUE(host.watched.empty());

        // Back on the thread's own loop.
        early.poke();
        EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunHandledSource);
        EXPECT_EQ(early.performed, 1);
        CFRunLoopRemoveSource(loop, early.source, kCFRunLoopDefaultMode);
    }).join();
}

TEST(RunLoopHost, SourceRemovedInsideItsOwnPerformSurvivesThePerform)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopSourceRef source = nullptr;
    bool ran = false;
    // The callback captures source by reference because the handle exists only once this call has
    // returned.
    source = tw::createFdRunLoopSource(fds[0], [&] {
        CFRunLoopRemoveSource(loop, source, kCFRunLoopDefaultMode); // drops the loop's reference
        // Writes through the callback's own captures after the last reference was dropped, so the
        // loop must hold the source until the perform is over.
        ran = true;
    });
    CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode);
    CFRelease(source); // only the loop holds it now
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunHandledSource);
    EXPECT_TRUE(ran);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, true), kCFRunLoopRunFinished);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
