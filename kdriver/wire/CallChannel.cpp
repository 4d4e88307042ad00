#include "kdriver/wire/CallChannel.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::wire {
namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// The peer may change the slot at any time: every count is read once.
uint32_t readOnce(const uint32_t& word) { return *static_cast<const volatile uint32_t*>(&word); }

CallSlot* mapSlot(int fd)
{
    void* memory = mmap(nullptr, sizeof(CallSlot), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<CallSlot*>(memory);
}

} // namespace

std::unique_ptr<CallChannel> CallChannel::create(int& fd)
{
    fd = memfd_create("tidewell-calls", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    CallSlot* slot = nullptr;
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
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0)
        return nullptr;
    CallSlot* slot = mapSlot(fd);
    return slot ? std::unique_ptr<CallChannel>(new CallChannel(slot)) : nullptr;
}

CallChannel::~CallChannel() { munmap(slot_, sizeof(CallSlot)); }

bool writeCallRequest(CallData& data, const Message& request)
{
    if (request.scalars.size() > kMaxScalars || request.blob.size() > kMaxCallStructure ||
        request.arg > kMaxCallStructure)
        return false;
    data.selector = request.code;
    data.scalarCount = uint32_t(request.scalars.size());
    data.inputSize = uint32_t(request.blob.size());
    data.outputCapacity = request.arg;
    std::copy(request.scalars.begin(), request.scalars.end(), data.scalars);
    std::copy(request.blob.begin(), request.blob.end(), data.input);
    return true;
}

std::optional<Message> readCallRequest(const CallData& data)
{
    const uint32_t scalarCount = readOnce(data.scalarCount);
    const uint32_t inputSize = readOnce(data.inputSize);
    Message request;
    request.kind = Kind::Call;
    request.code = readOnce(data.selector);
    request.arg = readOnce(data.outputCapacity);
    if (scalarCount > kMaxScalars || inputSize > kMaxCallStructure || request.arg > kMaxCallStructure)
        return std::nullopt;
    request.scalars.assign(data.scalars, data.scalars + scalarCount);
    request.blob.assign(data.input, data.input + inputSize);
    return request;
}

bool writeCallReply(CallData& data, const Message& reply)
{
    if (reply.scalars.size() > kMaxScalars)
        return false;
    // The client keeps no more than it has room for, and never more than this.
    const size_t size = std::min<size_t>(reply.blob.size(), kMaxCallStructure);
    data.result = int32_t(reply.code);
    data.replyScalarCount = uint32_t(reply.scalars.size());
    data.replySize = uint32_t(size);
    std::copy(reply.scalars.begin(), reply.scalars.end(), data.replyScalars);
    std::copy_n(reply.blob.begin(), size, data.output);
    return true;
}

Message readCallReply(const CallData& data)
{
    const uint32_t scalarCount = std::min(readOnce(data.replyScalarCount), kMaxScalars);
    const uint32_t size = std::min(readOnce(data.replySize), kMaxCallStructure);
    Message reply;
    reply.code = uint32_t(*static_cast<const volatile int32_t*>(&data.result));
    reply.scalars.assign(data.replyScalars, data.replyScalars + scalarCount);
    reply.blob.assign(data.output, data.output + size);
    return reply;
}

} // namespace tw::wire
