#pragma once
// A mutex with a condition and the identity of its owner: only the owner may
// unlock or wait, and it never locks twice.
#include "mach/PosixThreads.h"

#include <atomic>
#include <cstdint>

class Mutex {
public:
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // False at once for the owner, or when locking fails.
    virtual bool Lock();
    virtual void Unlock();
    virtual void Wait();
    // True when the time ran out (or for a caller that is not the owner),
    // false when signalled.
    virtual bool WaitFor(uint64_t nanoseconds);
    // deadline: nanoseconds of the host clock.
    virtual bool WaitUntil(uint64_t deadline);
    virtual void Notify();
    virtual void NotifyAll();

private:
    bool IsOwner() const;
    // Nanoseconds of the host clock.
    static uint64_t Now();

    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
    std::atomic<pthread_t> mOwner;
    // Counts Notify and NotifyAll, so a timed wait tells a signal from a
    // spurious wake-up.
    std::atomic<uint64_t> mNotifications;
};
