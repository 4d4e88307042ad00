#pragma once
// Framed messages on a Unix stream socket, with descriptors passed alongside
// (SCM_RIGHTS) where the MIDI queue needs them.
#include "kdriver/wire/WireMessage.h"

#include <string>

namespace tw::wire {

constexpr int kMaxPassedDescriptors = 2;

struct Received {
    enum Status { Ok, Closed, Malformed } status = Closed;
    Message message;
};

// Whole message or nothing; false when the peer has gone.
bool sendMessage(int fd, const Message& message, std::span<const int> descriptors = {},
                 uint32_t maxSize = kMaxReplySize);

// A connected socket, or -1 with errno set.
int connectUnixSocket(const std::string& path);

} // namespace tw::wire
