/*
 * Creates and maps the shared call slot, copies requests and replies in and out of it, and wraps
 * the futex calls with which the two ends sleep and wake. A client fills data with
 * writeCallRequest and the driver takes it with readCallRequest; writeCallReply and readCallReply
 * bring the answer back. These four touch only the payload: the caller must advance request and
 * reply around them. Readers take each count once into their own memory, then check or cut it
 * before it sizes a copy.
 */
#include "kdriver/wire/CallChannel.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::wire {
namespace {

// Fixes the size and the set of seals itself. Writing stays unsealed because both ends write to
// the slot.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// The peer may change the slot at any time: every count is read once.
uint32_t readOnce(const uint32_t& word) { return *static_cast<const volatile uint32_t*>(&word); }

CallSlot* mapSlot(int fd)
{
    void* memory = mmap(nullptr, sizeof(CallSlot), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for the callers'
    // null tests.
    return memory == MAP_FAILED ? nullptr : static_cast<CallSlot*>(memory);
}

} // namespace

std::unique_ptr<CallChannel> CallChannel::create(int& fd)
{
    fd = memfd_create("tidewell-calls", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    CallSlot* slot = nullptr;
    // The order matters: new memory has size 0 and the grow seal would make ftruncate fail, so the
    // size is set before sealing.
    if (ftruncate(fd, sizeof(CallSlot)) != 0 || fcntl(fd, F_ADD_SEALS, kSeals) != 0 || !(slot = mapSlot(fd))) {
        close(fd);
        fd = -1;
        return nullptr;
    }
    return std::unique_ptr<CallChannel>(new CallChannel(slot)); // fresh memory reads as an idle slot
}

std::unique_ptr<CallChannel> CallChannel::map(int fd)
{
    // Memory that could shrink under the mapping would fault on the next look.
    struct stat info {};
    if (fstat(fd, &info) != 0 || uint64_t(info.st_size) != sizeof(CallSlot))
        return nullptr;
    const int seals = fcntl(fd, F_GET_SEALS);
    // A failed F_GET_SEALS gives -1, which has every bit set and would pass the seal test alone.
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0)
        return nullptr;
    CallSlot* slot = mapSlot(fd);
    return slot ? std::unique_ptr<CallChannel>(new CallChannel(slot)) : nullptr;
}

// Only the mapping belongs to the channel; the descriptor stays with whoever passed or received
// it.
CallChannel::~CallChannel() { munmap(slot_, sizeof(CallSlot)); }

void wakeWaiters(std::atomic<uint32_t>& word)
{
    // No FUTEX_PRIVATE_FLAG here or in waitWhile, since the waiter may be in another process.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

bool wakeDriver(CallSlot& slot)
{
    // Whoever takes the flag back owes the wake-up, so none is made twice.
    if (slot.driverAsleep.exchange(0) == 0)
        return false;
    wakeSession(slot);
    return true;
}

void wakeSession(CallSlot& slot)
{
    // The bump comes before the wake: a driver about to sleep on the old value then finds the word
    // changed and does not sleep.
    slot.driverWake.fetch_add(1);
    wakeWaiters(slot.driverWake);
}

void waitWhile(std::atomic<uint32_t>& word, uint32_t expected, std::chrono::nanoseconds timeout)
{
    // The timeout is relative: 1,500,000,000 ns becomes 1 s and 500,000,000 ns. The call's result
    // is dropped, and a signal or a changed word also ends the wait, so callers must look at their
    // condition again.
    const timespec patience{time_t(timeout.count() / 1'000'000'000), long(timeout.count() % 1'000'000'000)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, &patience, nullptr, 0);
}

bool writeCallRequest(CallData& data, uint32_t selector, std::span<const uint64_t> scalars,
                      std::span<const uint8_t> input, uint32_t outputCapacity)
{
    // Checked before anything is written, so a refused call leaves the slot as it was.
    if (scalars.size() > kMaxScalars || input.size() > kMaxCallStructure || outputCapacity > kMaxCallStructure)
        return false;
    data.selector = selector;
    data.scalarCount = uint32_t(scalars.size());
    data.inputSize = uint32_t(input.size());
    data.outputCapacity = outputCapacity;
    std::copy(scalars.begin(), scalars.end(), data.scalars);
    std::copy(input.begin(), input.end(), data.input);
    return true;
}

bool readCallRequest(const CallData& data, CallRequest& request)
{
    request.selector = readOnce(data.selector);
    request.outputCapacity = readOnce(data.outputCapacity);
    request.scalarCount = readOnce(data.scalarCount);
    request.inputSize = readOnce(data.inputSize);
    // On false, request already holds the bad counts, so its spans must not be used.
    if (request.scalarCount > kMaxScalars || request.inputSize > kMaxCallStructure ||
        request.outputCapacity > kMaxCallStructure)
        return false;
    std::memcpy(request.scalars, data.scalars, request.scalarCount * sizeof(uint64_t));
    std::memcpy(request.input, data.input, request.inputSize);
    return true;
}

bool writeCallReply(ReplyData& data, int32_t result, std::span<const uint64_t> scalars,
                    std::span<const uint8_t> output)
{
    if (scalars.size() > kMaxScalars)
        return false;
    // The client keeps no more than it has room for, and never more than this.
    const size_t size = std::min<size_t>(output.size(), kMaxCallStructure);
    data.result = result;
    data.replyScalarCount = uint32_t(scalars.size());
    data.replySize = uint32_t(size);
    std::copy(scalars.begin(), scalars.end(), data.replyScalars);
    std::copy_n(output.begin(), size, data.output);
    return true;
}

int32_t readCallReply(const ReplyData& data, std::span<uint64_t> scalars, uint32_t& scalarCount,
                      std::span<uint8_t> output, size_t& outputSize)
{
    // The smallest of three bounds wins: a count of 9 with room for 2 gives 2, and the caller is
    // not told of the cut.
    scalarCount = std::min({readOnce(data.replyScalarCount), kMaxScalars, uint32_t(scalars.size())});
    outputSize = std::min({size_t(readOnce(data.replySize)), size_t(kMaxCallStructure), output.size()});
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (scalarCount)
        std::memcpy(scalars.data(), data.replyScalars, scalarCount * sizeof(uint64_t));
    if (outputSize)
        std::memcpy(output.data(), data.output, outputSize);
    return *static_cast<const volatile int32_t*>(&data.result);
}

} // namespace tw::wire
