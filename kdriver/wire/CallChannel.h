#pragma once
// A connection's driver calls through shared memory: one request and reply
// slot, handed over by sequence numbers, so that a call costs no system call
// while both ends are awake. A side that sleeps waits on a futex in the slot,
// for a while at a time, looking at the socket in between: that is where a
// peer that has gone shows. Whatever the peer wrote is checked before use.
#include "kdriver/wire/WireMessage.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <sched.h>

namespace tw::wire {

// The largest structure a call takes or gives.
constexpr uint32_t kMaxCallStructure = 4096;

// Plain fields, read and written only while the slot is handed over. The
// client's call and the driver's reply each begin in the cache line of their
// sequence number, so a small call moves one line each way.
struct CallData {
    uint32_t selector;
    uint32_t scalarCount;
    uint32_t inputSize;
    uint32_t outputCapacity;
    uint64_t scalars[kMaxScalars];
    uint8_t input[kMaxCallStructure];
};

struct ReplyData {
    int32_t result;
    uint32_t replyScalarCount;
    uint32_t replySize;
    uint32_t unused;
    uint64_t replyScalars[kMaxScalars];
    uint8_t output[kMaxCallStructure];
};

struct CallSlot {
    alignas(64) std::atomic<uint32_t> request; // the sequence of the call posted last
    std::atomic<uint32_t> driverAsleep;        // set: the driver asks to be woken on driverWake for a call
    std::atomic<uint32_t> driverWake;          // bumped by a client that wakes the driver
    CallData data;
    alignas(64) std::atomic<uint32_t> reply;   // the sequence of the call answered last
    std::atomic<uint32_t> clientAsleep;        // the sequence whose reply the client waits for on reply; 0: none
    ReplyData answer;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(offsetof(CallSlot, data.scalars) + 3 * sizeof(uint64_t) <= 64);
static_assert(offsetof(CallSlot, answer.replyScalars) % 64 + 3 * sizeof(uint64_t) <= 64);

// A call as the driver copied it out of the slot, its counts checked.
struct CallRequest {
    uint32_t selector = 0;
    uint32_t outputCapacity = 0;
    uint32_t scalarCount = 0;
    uint32_t inputSize = 0;
    uint64_t scalars[kMaxScalars];
    uint8_t input[kMaxCallStructure];
    std::span<const uint64_t> scalarSpan() const { return {scalars, scalarCount}; }
    std::span<const uint8_t> inputSpan() const { return {input, inputSize}; }
};

// One end's mapping of the slot's memory.
class CallChannel {
public:
    // A fresh sealed slot; fd is the memory to pass to the driver (the caller closes it).
    static std::unique_ptr<CallChannel> create(int& fd);
    // The slot a client passed; nothing when its memory could shrink or has the wrong size.
    static std::unique_ptr<CallChannel> map(int fd);
    ~CallChannel();
    CallChannel(const CallChannel&) = delete;
    CallChannel& operator=(const CallChannel&) = delete;

    CallSlot& slot() { return *slot_; }

private:
    explicit CallChannel(CallSlot* slot) : slot_(slot) {}
    CallSlot* slot_;
};

// A call into the slot; false when it breaks a bound.
bool writeCallRequest(CallData& data, uint32_t selector, std::span<const uint64_t> scalars,
                      std::span<const uint8_t> input, uint32_t outputCapacity);
// The call in the slot, copied once so that the client cannot change it
// under the driver; false when its counts are out of bounds.
bool readCallRequest(const CallData& data, CallRequest& request);
// A reply into the slot; false when it has more scalars than a reply may.
bool writeCallReply(ReplyData& data, int32_t result, std::span<const uint64_t> scalars,
                    std::span<const uint8_t> output);
// The reply in the slot into the caller's room, its counts cut to the slot's
// bounds and to that room; the result.
int32_t readCallReply(const ReplyData& data, std::span<uint64_t> scalars, uint32_t& scalarCount,
                      std::span<uint8_t> output, size_t& outputSize);

// Wakes the driver if it asked to be woken: after a call is posted. Whether it did.
bool wakeDriver(CallSlot& slot);
// Wakes the connection's session whether or not it asked: after a request
// sent on the socket of a connection that has a channel. Other threads may
// answer the channel's calls while the session sleeps, but not its socket.
void wakeSession(CallSlot& slot);

// Wakes whoever waits on word, in any process that maps it.
void wakeWaiters(std::atomic<uint32_t>& word);
// Waits while word holds expected, for at most timeout (or until woken).
void waitWhile(std::atomic<uint32_t>& word, uint32_t expected, std::chrono::nanoseconds timeout);

// Looks for done() for about budget before giving up; cheaper than a wake-up
// when the peer answers within it.
template <typename Done> bool spinFor(std::chrono::nanoseconds budget, Done done)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int look = 0; look < 64; ++look) {
            if (done())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= end)
            return done();
    }
}

// The same, giving the core to whoever else wants it between looks: for a
// wait too long to spin through while others may need the core.
template <typename Done> bool yieldFor(std::chrono::nanoseconds budget, Done done)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        sched_yield();
    }
    return true;
}

} // namespace tw::wire
