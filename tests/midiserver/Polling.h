#pragma once
// Waits for another process (jackd, the MIDI server) to reach a state: the
// one wait that no injected clock can stand in for.
#include <chrono>
#include <thread>

template <typename Condition>
bool pollUntil(Condition condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
