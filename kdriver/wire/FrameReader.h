#pragma once
// Reads messages from a stream socket through a buffer, so that one frame
// usually costs one system call. Kept per socket for the socket's whole life.
#include "kdriver/wire/WireSocket.h"

namespace tw::wire {

class FrameReader {
public:
    // spins: how many times to look for data without blocking first, which
    // saves a wake-up when the answer is due at once.
    Received next(int fd, uint32_t maxSize, std::vector<int>* descriptors = nullptr, int spins = 0);
    // A whole frame is waiting in the buffer.
    bool frameBuffered(uint32_t maxSize) const;

private:
    enum class Fill { Ok, Closed, Error };
    Fill fill(int fd, size_t wanted, std::vector<int>* descriptors, int spins);

    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
};

} // namespace tw::wire
