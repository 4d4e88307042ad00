#pragma once
// Counts the cycles the JACK server reports as missed (xruns). On a loaded
// machine the dummy backend misses cycles now and then, and MIDI in a missed
// cycle is lost: a test that finds something missing may try again when the
// server says a cycle went by.
#include <jack/jack.h>

#include <atomic>
#include <cstdint>

class JackXruns {
public:
    JackXruns();
    ~JackXruns();
    JackXruns(const JackXruns&) = delete;
    JackXruns& operator=(const JackXruns&) = delete;

    bool ok() const { return client_ != nullptr; }
    uint64_t count() const { return count_.load(); }

private:
    static int counted(void* self);

    jack_client_t* client_ = nullptr;
    std::atomic<uint64_t> count_{0};
};

// Runs attempt (true: it found what it checks) until it succeeds, or fails
// while no cycle was missed, at most tries times; the last result.
template <typename Attempt>
bool unlessCyclesWereMissed(const JackXruns& xruns, Attempt attempt, int tries = 3)
{
    for (int i = 1;; ++i) {
        const uint64_t before = xruns.count();
        if (attempt())
            return true;
        if (i == tries || xruns.count() == before)
            return false;
    }
}
