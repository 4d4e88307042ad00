/*
 * Cuts the byte stream of a socket into frames and decodes them. Bytes between start_ and end_
 * have been read but not yet taken: fill appends at end_, take removes whole frames at start_. A
 * waiting caller uses next, which alternates the two; a polling caller uses pull, then take until
 * it returns nothing, since one read can bring several frames.
 */
#include "kdriver/wire/FrameReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::wire {
namespace {

constexpr size_t kChunk = 16 * 1024;

// The limit counts what the vector already holds from earlier reads. Received descriptors are open
// in this process, so those not handed to the caller are closed here or they would leak.
void keepDescriptors(msghdr& header, std::vector<int>* descriptors)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int passed = -1;
            std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (descriptors && descriptors->size() < size_t(kMaxPassedDescriptors))
                descriptors->push_back(passed);
            else
                close(passed);
        }
    }
}

} // namespace

bool FrameReader::frameBuffered(uint32_t maxSize) const
{
    if (end_ - start_ < 4)
        return false;
    const std::optional<uint32_t> size = frameSize(std::span<const uint8_t, 4>(buffer_.data() + start_, 4), maxSize);
    return !size || end_ - start_ >= *size; // a bad prefix is ready to be reported
}

std::optional<Received> FrameReader::take(uint32_t maxSize)
{
    if (!frameBuffered(maxSize))
        return std::nullopt;
    Received result;
    result.status = Received::Malformed;
    const std::optional<uint32_t> size = frameSize(std::span<const uint8_t, 4>(buffer_.data() + start_, 4), maxSize);
    // Without a valid size there is no telling where the next frame begins, so start_ stays and
    // later calls report Malformed again. A frame that only fails to decode is removed.
    if (!size)
        return result;
    std::optional<Message> message = decode(std::span(buffer_.data() + start_, *size), maxSize);
    start_ += *size;
    if (start_ == end_)
        start_ = end_ = 0;
    if (message) {
        result.status = Received::Ok;
        result.message = std::move(*message);
    }
    return result;
}

FrameReader::Pulled FrameReader::fill(int fd, uint32_t maxSize, std::vector<int>* descriptors, bool wait)
{
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    // Room for the whole of the frame that has begun, so that it can complete.
    size_t wanted = kChunk;
    // A prefix announcing a frame of 100000 bytes grows the buffer to that size; a bad prefix
    // counts as 0 and leaves the 16 KiB minimum.
    if (end_ >= 4)
        wanted = std::max<size_t>(wanted, frameSize(std::span<const uint8_t, 4>(buffer_.data(), 4), maxSize).value_or(0));
    // The end_ + 1 keeps at least one byte free: a read into no space would return 0 and pass for
    // the peer closing.
    if (buffer_.size() < std::max(wanted, end_ + 1))
        buffer_.resize(std::max(wanted, end_ + kChunk));
    for (;;) {
        iovec io{buffer_.data() + end_, buffer_.size() - end_};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)];
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        const ssize_t got = recvmsg(fd, &header, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Pulled::Nothing;
        if (got <= 0)
            return Pulled::Closed;
        keepDescriptors(header, descriptors);
        end_ += size_t(got);
        return Pulled::Data;
    }
}

FrameReader::Pulled FrameReader::pull(int fd, uint32_t maxSize, std::vector<int>* descriptors)
{
    return fill(fd, maxSize, descriptors, false);
}

Received FrameReader::next(int fd, uint32_t maxSize, std::vector<int>* descriptors)
{
    for (;;) {
        // The buffer is tried before the socket, or the call could block while a whole frame is
        // already here.
        if (std::optional<Received> taken = take(maxSize))
            return std::move(*taken);
        if (fill(fd, maxSize, descriptors, true) != Pulled::Data)
            return {};
    }
}

} // namespace tw::wire
