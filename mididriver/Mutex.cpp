/*
 * Wraps a pthread mutex and condition, and records which thread holds the lock. The owner is
 * stored after locking and cleared before the mutex is released, also around waits, so a thread
 * finds its own id there only while it holds the lock. That is why IsOwner can be asked without
 * locking.
 */
#include "mididriver/Mutex.h"
#include "coremidi/MIDIServices.h"

namespace {
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
const pthread_t kNoOwner = pthread_t();
} // namespace

Mutex::Mutex() : mOwner(kNoOwner), mNotifications(0)
{
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCondition, nullptr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mMutex);
    pthread_cond_destroy(&mCondition);
}

bool Mutex::IsOwner() const { return pthread_equal(mOwner.load(), pthread_self()) != 0; }

bool Mutex::Lock()
{
    if (IsOwner() || pthread_mutex_lock(&mMutex) != 0)
        return false;
    mOwner.store(pthread_self());
    return true;
}

void Mutex::Unlock()
{
    if (!IsOwner())
        return;
    // Cleared while still locked: done after the unlock, it could erase the next owner's id.
    mOwner.store(kNoOwner);
    pthread_mutex_unlock(&mMutex);
}

void Mutex::Wait()
{
    if (!IsOwner())
        return;
    // The wait releases the mutex, so another thread may become owner meanwhile. Unlike WaitFor,
    // this can return without a Notify, so callers check their condition again.
    mOwner.store(kNoOwner);
    if (pthread_cond_wait(&mCondition, &mMutex) == 0)
        mOwner.store(pthread_self());
}

bool Mutex::WaitFor(uint64_t nanoseconds)
{
    if (!IsOwner())
        return true;
    const uint64_t notified = mNotifications.load();
    const uint64_t deadline = Now() + nanoseconds;
    mOwner.store(kNoOwner);
    int result = 0;
    for (;;) {
        const uint64_t now = Now();
        // Worked out anew each round, so spurious wake-ups do not lengthen the wait. 1,500,000,000
        // ns left becomes 1 s and 500,000,000 ns.
        const uint64_t left = deadline > now ? deadline - now : 0;
        timespec relative{time_t(left / kNanosPerSecond), long(left % kNanosPerSecond)};
        result = pthread_cond_timedwait_relative_np(&mCondition, &mMutex, &relative);
        // A wake-up that no Notify caused waits on for the rest of the time.
        if (result != 0 || mNotifications.load() != notified || Now() >= deadline)
            break;
    }
    if (result == 0) {
        mOwner.store(pthread_self());
        return false;
    }
    if (result == ETIMEDOUT)
        mOwner.store(pthread_self());
    return true;
}

uint64_t Mutex::Now() { return MIDIConvertHostTimeToNanos(MIDIGetCurrentHostTime()); }

bool Mutex::WaitUntil(uint64_t deadline)
{
    const uint64_t now = Now();
    if (deadline > now)
        return WaitFor(deadline - now);
    return false;
}

void Mutex::Notify()
{
    // Counted before the signal, so that the woken thread finds the number changed.
    mNotifications.fetch_add(1);
    pthread_cond_signal(&mCondition);
}

void Mutex::NotifyAll()
{
    mNotifications.fetch_add(1);
    pthread_cond_broadcast(&mCondition);
}
