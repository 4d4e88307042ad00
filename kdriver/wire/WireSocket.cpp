/*
 * Sends frames and descriptors over Unix stream sockets and opens the connections. sendMessage
 * blocks until the whole frame is out, while sendAvailable makes one attempt without waiting and
 * leaves the rest to its caller. Both go through sendOnce and check the descriptor count first,
 * since its control buffer has room for kMaxPassedDescriptors.
 */
#include "kdriver/wire/WireSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::wire {
namespace {

ssize_t sendOnce(int fd, std::span<const uint8_t> bytes, std::span<const int> descriptors, int flags)
{
    iovec io{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)];
    if (!descriptors.empty()) {
        header.msg_control = control;
        // The buffer length includes the padding after the data (CMSG_SPACE), while cmsg_len below
        // must not (CMSG_LEN), as the receiver works out the descriptor count from it.
        header.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
    }
    for (;;) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; otherwise SIGPIPE could end the
        // process.
        const ssize_t sent = sendmsg(fd, &header, MSG_NOSIGNAL | flags);
        if (sent >= 0 || errno != EINTR)
            return sent;
    }
}

} // namespace

bool sendMessage(int fd, const Message& message, std::span<const int> descriptors, uint32_t maxSize)
{
    const std::vector<uint8_t> frame = encode(message, maxSize);
    if (frame.empty() || descriptors.size() > size_t(kMaxPassedDescriptors))
        return false;
    size_t done = 0;
    while (done < frame.size()) {
        // The descriptors go with the first part only, or a frame sent in pieces would deliver
        // them again.
        const ssize_t sent =
            sendOnce(fd, std::span(frame).subspan(done), done == 0 ? descriptors : std::span<const int>{}, 0);
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

ssize_t sendAvailable(int fd, std::span<const uint8_t> bytes, std::span<const int> descriptors)
{
    if (bytes.empty() || descriptors.size() > size_t(kMaxPassedDescriptors))
        return bytes.empty() ? 0 : -1;
    const ssize_t sent = sendOnce(fd, bytes, descriptors, MSG_DONTWAIT);
    // After 0 the descriptors have not gone either, so the caller must offer them again; a
    // positive count took them all.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return sent;
}

int connectUnixSocket(const std::string& path)
{
    sockaddr_un address{};
    // An equal length is refused too, because the terminating zero needs a place.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close may change errno, so connect's error is kept for the caller.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace tw::wire
