#pragma once
// Framed messages on a Unix stream socket, with descriptors passed alongside
// (SCM_RIGHTS) where the MIDI queue needs them.
#include "kdriver/wire/WireMessage.h"

#include <string>
#include <sys/types.h>

namespace tw::wire {

constexpr int kMaxPassedDescriptors = 2;

struct Received {
    enum Status { Ok, Closed, Malformed } status = Closed;
    Message message;
};

// Whole message or nothing; false when the peer has gone.
bool sendMessage(int fd, const Message& message, std::span<const int> descriptors = {},
                 uint32_t maxSize = kMaxReplySize);

// Sends what the socket takes now, without waiting, the descriptors with the
// first byte. The count sent (0 when the socket is full), or -1 when the peer
// has gone.
ssize_t sendAvailable(int fd, std::span<const uint8_t> bytes, std::span<const int> descriptors = {});

// A connected socket, or -1 with errno set.
int connectUnixSocket(const std::string& path);

} // namespace tw::wire
