/*
 * Uses one mutex and one condition variable to count running Sends and to hold new ones back while
 * changing_ is set.
 */
#include "midiserver/DriverGate.h"

DriverGate::DriverGate(std::chrono::nanoseconds grace, std::function<void(bool)> refuseOutput)
    : grace_(grace), refuseOutput_(std::move(refuseOutput))
{
}

bool DriverGate::enter(const std::atomic<bool>& quit, uint64_t& ticket)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !changing_ || quit.load(); });
    if (quit.load())
        return false;
    ++sends_;
    ticket = refusals_;
    return true;
}

bool DriverGate::leave(uint64_t ticket)
{
    std::lock_guard lock(mutex_);
    --sends_;
    changed_.notify_all();
    // refusals_ moves only while a Send is still inside, so a difference means output was refused
    // during this one.
    return refusals_ != ticket;
}

void DriverGate::wake()
{
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void DriverGate::change(const std::function<void()>& change)
{
    {
        std::unique_lock lock(mutex_);
        changing_ = true;
        // The waits run on the steady clock, which no clock setting moves.
        if (!changed_.wait_for(lock, grace_, [&] { return sends_ == 0; })) {
            ++refusals_;
            refuseOutput_(true);
            changed_.wait(lock, [&] { return sends_ == 0; });
            refuseOutput_(false);
        }
    }
    // Runs without the mutex: changing_ keeps new Sends out, and wake can still get through.
    change();
    std::lock_guard lock(mutex_);
    changing_ = false;
    changed_.notify_all();
}
