#include "kdriver/wire/FrameReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::wire {
namespace {

constexpr size_t kChunk = 16 * 1024;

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

FrameReader::Fill FrameReader::fill(int fd, size_t wanted, std::vector<int>* descriptors, int spins)
{
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() < std::max(wanted, kChunk))
        buffer_.resize(std::max(wanted, kChunk));
    for (;;) {
        iovec io{buffer_.data() + end_, buffer_.size() - end_};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)];
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        const bool wait = spins <= 0;
        const ssize_t got = recvmsg(fd, &header, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
        if (got < 0 && (errno == EINTR || (!wait && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            if (errno != EINTR)
                --spins;
            continue;
        }
        if (got < 0)
            return Fill::Error;
        if (got == 0)
            return Fill::Closed;
        keepDescriptors(header, descriptors);
        end_ += size_t(got);
        return Fill::Ok;
    }
}

Received FrameReader::next(int fd, uint32_t maxSize, std::vector<int>* descriptors, int spins)
{
    Received result;
    for (;;) {
        const size_t held = end_ - start_;
        if (held >= 4) {
            const std::optional<uint32_t> size =
                frameSize(std::span<const uint8_t, 4>(buffer_.data() + start_, 4), maxSize);
            if (!size) {
                result.status = Received::Malformed;
                return result;
            }
            if (held >= *size) {
                std::optional<Message> message = decode(std::span(buffer_.data() + start_, *size), maxSize);
                start_ += *size;
                if (start_ == end_)
                    start_ = end_ = 0;
                if (!message) {
                    result.status = Received::Malformed;
                    return result;
                }
                result.status = Received::Ok;
                result.message = std::move(*message);
                return result;
            }
        }
        const size_t wanted = held >= 4 ? *frameSize(std::span<const uint8_t, 4>(buffer_.data() + start_, 4), maxSize) : 4;
        const Fill filled = fill(fd, wanted, descriptors, spins);
        if (filled != Fill::Ok) {
            result.status = Received::Closed;
            return result;
        }
    }
}

} // namespace tw::wire
