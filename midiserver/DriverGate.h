#pragma once
// Keeps the driver's Sends apart from Start, Stop and its rebuilds, which
// replace the objects a Send uses. Sends to different cards run side by side,
// each on its own thread; a change waits until none runs. A Send that the
// driver holds up (it retries a card that stays full) gets a grace time, then
// the driver's output calls are refused until it returns.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class DriverGate {
public:
    // refuseOutput(true) makes the driver's output calls fail at once,
    // refuseOutput(false) lets them through again.
    DriverGate(std::chrono::nanoseconds grace, std::function<void(bool)> refuseOutput);

    // Before a Send: waits while a change is due or under way. False, and
    // nothing entered, once quit is set (wake() makes waiters look). ticket
    // is for leave.
    bool enter(const std::atomic<bool>& quit, uint64_t& ticket);
    // After it; true when the Send was cut short by refused output.
    bool leave(uint64_t ticket);
    void wake();

    // Runs change with no Send under way.
    void change(const std::function<void()>& change);

private:
    const std::chrono::nanoseconds grace_;
    const std::function<void(bool)> refuseOutput_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int sends_ = 0;
    bool changing_ = false;
    uint64_t refusals_ = 0; // times output was refused so far; a Send's ticket
};
