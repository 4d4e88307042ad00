#pragma once
// A connection's driver calls through shared memory: one request and reply
// slot, handed over by sequence numbers, so that a call costs no system call
// while both ends are awake. Whatever the peer wrote is checked before use.
#include "kdriver/wire/WireMessage.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace tw::wire {

// The largest structure a call takes or gives.
constexpr uint32_t kMaxCallStructure = 4096;

// Plain fields, read and written only while the slot is handed over.
struct CallData {
    uint32_t selector;
    uint32_t scalarCount;
    uint32_t inputSize;
    uint32_t outputCapacity;
    uint64_t scalars[kMaxScalars];
    uint8_t input[kMaxCallStructure];
    int32_t result;
    uint32_t replyScalarCount;
    uint32_t replySize;
    uint64_t replyScalars[kMaxScalars];
    uint8_t output[kMaxCallStructure];
};

struct CallSlot {
    alignas(64) std::atomic<uint32_t> request; // the sequence of the call posted last
    std::atomic<uint32_t> driverAsleep;        // set: the driver waits on the socket for a CallPosted
    alignas(64) std::atomic<uint32_t> reply;   // the sequence of the call answered last
    std::atomic<uint32_t> clientAsleep;        // the sequence whose CallDone the client waits for; 0: none
    alignas(64) CallData data;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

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

// A Call request into the slot; false when it breaks a bound.
bool writeCallRequest(CallData& data, const Message& request);
// The Call request in the slot; nothing when its counts are out of bounds.
std::optional<Message> readCallRequest(const CallData& data);
// A reply into the slot; false when it has more scalars than a message may.
bool writeCallReply(CallData& data, const Message& reply);
// The reply in the slot, its counts cut to the slot's bounds.
Message readCallReply(const CallData& data);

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

} // namespace tw::wire
