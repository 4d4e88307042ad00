#pragma once
// The driver's side of one connection's MIDI input queue: memory that the
// client maps (a memfd passed over the socket) and the descriptor the client
// gave to be told of new entries.
#include <cstdint>
#include <memory>

namespace tw::kdriver {

class MidiInputQueue {
public:
    static std::unique_ptr<MidiInputQueue> create();
    ~MidiInputQueue();
    MidiInputQueue(const MidiInputQueue&) = delete;
    MidiInputQueue& operator=(const MidiInputQueue&) = delete;

    int memoryDescriptor() const { return memoryFd_; }
    // Takes ownership of fd, an eventfd or pipe that the client waits on.
    void setNotification(int fd);
    // One entry, then the client is told; false when the queue is full.
    bool push(const void* data, uint32_t size);

private:
    MidiInputQueue(int memoryFd, void* memory);
    void signal();

    int memoryFd_;
    void* memory_;
    uint32_t tail_ = 0;
    int notifyFd_ = -1;
};

} // namespace tw::kdriver
