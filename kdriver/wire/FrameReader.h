#pragma once
// Reads messages from a stream socket through a buffer, so that one frame
// usually costs one system call, whatever pieces the frames arrive in. Kept
// per socket for the socket's whole life.
#include "kdriver/wire/WireSocket.h"

namespace tw::wire {

class FrameReader {
public:
    // Waits until a whole frame has come; Closed when the peer has gone first.
    Received next(int fd, uint32_t maxSize, std::vector<int>* descriptors = nullptr);

    enum class Pulled { Data, Nothing, Closed };
    // Reads what the socket holds now, without waiting.
    Pulled pull(int fd, uint32_t maxSize, std::vector<int>* descriptors = nullptr);
    // The next frame that has been read whole; a bad one comes back Malformed
    // (after which the stream can no longer be trusted).
    std::optional<Received> take(uint32_t maxSize);
    // A whole frame (or a bad prefix) is waiting in the buffer.
    bool frameBuffered(uint32_t maxSize) const;

private:
    Pulled fill(int fd, uint32_t maxSize, std::vector<int>* descriptors, bool wait);

    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
};

} // namespace tw::wire
