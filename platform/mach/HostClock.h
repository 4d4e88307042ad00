#pragma once
// The clock behind host time, tick counts and every wait of the platform
// layers. Tests install a ManualClock so that nothing sleeps through real time.
#include <atomic>
#include <cstdint>

namespace tw {

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual uint64_t nowNanos() = 0;
    virtual void sleepNanos(uint64_t nanos) = 0;
};

// The clock in use; the real monotonic clock unless a test set another.
HostClock& hostClock();
// nullptr restores the real clock. The caller keeps ownership.
void setHostClock(HostClock* clock);

// A clock that only moves when it sleeps or is advanced; it counts sleeps.
class ManualClock : public HostClock {
public:
    uint64_t nowNanos() override { return now_.load(); }
    void sleepNanos(uint64_t nanos) override
    {
        sleeps_.fetch_add(1);
        now_.fetch_add(nanos);
    }
    void advance(uint64_t nanos) { now_.fetch_add(nanos); }
    int sleeps() const { return sleeps_.load(); }

private:
    std::atomic<uint64_t> now_{1'000'000'000};
    std::atomic<int> sleeps_{0};
};

} // namespace tw
