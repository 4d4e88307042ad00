#include "mididriver/Mutex.h"
#include "coremidi/MIDIServices.h"

namespace {
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
const pthread_t kNoOwner = pthread_t();
} // namespace

Mutex::Mutex() : mOwner(kNoOwner)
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
    mOwner.store(kNoOwner);
    pthread_mutex_unlock(&mMutex);
}

void Mutex::Wait()
{
    if (!IsOwner())
        return;
    mOwner.store(kNoOwner);
    if (pthread_cond_wait(&mCondition, &mMutex) == 0)
        mOwner.store(pthread_self());
}

bool Mutex::WaitFor(uint64_t nanoseconds)
{
    if (!IsOwner())
        return true;
    timespec relative{time_t(nanoseconds / kNanosPerSecond), long(nanoseconds % kNanosPerSecond)};
    mOwner.store(kNoOwner);
    const int result = pthread_cond_timedwait_relative_np(&mCondition, &mMutex, &relative);
    if (result == 0) {
        mOwner.store(pthread_self());
        return false;
    }
    if (result == ETIMEDOUT)
        mOwner.store(pthread_self());
    return true;
}

bool Mutex::WaitUntil(uint64_t deadline)
{
    const uint64_t now = MIDIConvertHostTimeToNanos(MIDIGetCurrentHostTime());
    if (deadline > now)
        return WaitFor(deadline - now);
    return false;
}

void Mutex::Notify() { pthread_cond_signal(&mCondition); }

void Mutex::NotifyAll() { pthread_cond_broadcast(&mCondition); }
