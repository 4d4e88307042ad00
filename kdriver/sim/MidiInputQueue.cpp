/*
 * Creates the shared memory of a MIDI queue, appends entries to it and wakes the client. The
 * memory and the descriptors belong to the object until its destructor releases them, and tail_ is
 * kept outside the mapping. A push signals only after the entry is in place, so a woken client
 * finds it there.
 */
#include "kdriver/sim/MidiInputQueue.h"

#include "kdriver/wire/DataQueue.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tw::kdriver {

std::unique_ptr<MidiInputQueue> MidiInputQueue::create()
{
    const int fd = memfd_create("tidewell-midi-queue", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A new memfd has length zero and touching pages past its end raises SIGBUS, so it is sized
    // before it is mapped.
    if (ftruncate(fd, off_t(wire::kDataQueueMemorySize)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, wire::kDataQueueMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wire::initDataQueue(memory);
    return std::unique_ptr<MidiInputQueue>(new MidiInputQueue(fd, memory));
}

MidiInputQueue::MidiInputQueue(int memoryFd, void* memory) : memoryFd_(memoryFd), memory_(memory) {}

MidiInputQueue::~MidiInputQueue()
{
    munmap(memory_, wire::kDataQueueMemorySize);
    close(memoryFd_);
    if (notifyFd_ >= 0)
        close(notifyFd_);
}

// Closes the previous descriptor; a negative fd leaves the queue without notification.
void MidiInputQueue::setNotification(int fd)
{
    if (notifyFd_ >= 0)
        close(notifyFd_);
    notifyFd_ = fd;
    // A client that never reads must not stall the driver.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool MidiInputQueue::push(const void* data, uint32_t size)
{
    if (!wire::enqueueData(memory_, tail_, data, size))
        return false;
    signal();
    return true;
}

void MidiInputQueue::signal()
{
    if (notifyFd_ < 0)
        return;
    // An eventfd counts; a full pipe already says there is data.
    const uint64_t one = 1;
    while (write(notifyFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

} // namespace tw::kdriver
