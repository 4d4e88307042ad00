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

// JACK on a loaded machine may drop or repeat the MIDI of a cycle that a
// client missed. A check of exact traffic runs again on a mismatch: a fault
// of ours fails every try, a missed cycle one.
template <typename Attempt>
bool passesWithin(int tries, Attempt attempt)
{
    for (int i = 0; i < tries; ++i)
        if (attempt())
            return true;
    return false;
}
