/*
 * Lets a client wait on, test and drain a data queue in shared memory. The calls that take a queue
 * first look its address up with findMapping, which supplies the size passed to the wire
 * functions; an address without a mapping is refused or reported as having no data. A waiter
 * sleeps on the port's eventfd and the connection's socket together, so a signal or the driver's
 * end wakes it.
 */
#include "iokit/IODataQueueClient.h"

#include "iokit/QueueMappings.h"
#include "kdriver/wire/DataQueue.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace tw::iokit;

mach_port_t IODataQueueAllocateNotificationPort()
{
    // Non-blocking, because the wait drains the descriptor by reading until a read fails.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return MACH_PORT_NULL;
    return addObject(std::make_shared<QueuePort>(fd));
}

IOReturn IODataQueueWaitForAvailableData(IODataQueueMemory* dataQueue, mach_port_t notificationPort)
{
    const QueueMapping mapping = findMapping(dataQueue);
    const std::shared_ptr<QueuePort> port = find<QueuePort>(notificationPort);
    if (!mapping.size || !port)
        return kIOReturnBadArgument;
    for (;;) {
        // Looked at before every sleep, so an entry already queued returns at once even if its
        // signal was consumed earlier.
        if (tw::wire::dataAvailable(dataQueue, mapping.size))
            return kIOReturnSuccess;
        // The connection's socket hangs up when the driver goes away.
        pollfd watched[2] = {{port->fd, POLLIN, 0}, {mapping.connection->fd, POLLRDHUP, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return kIOReturnError;
        }
        // Tested before the signal, so a port signalled while the driver goes still reports
        // kIOReturnNotResponding.
        if (watched[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
            return kIOReturnNotResponding;
        if (watched[0].revents & POLLIN) {
            uint64_t count = 0;
            // Draining makes signals that piled up end one wait, not several. The queue may be
            // empty on this return, so callers must expect kIOReturnUnderrun from a dequeue.
            while (read(port->fd, &count, sizeof(count)) > 0) {
            }
            return kIOReturnSuccess;
        }
    }
}

Boolean IODataQueueDataAvailable(IODataQueueMemory* dataQueue)
{
    const QueueMapping mapping = findMapping(dataQueue);
    return mapping.size && tw::wire::dataAvailable(dataQueue, mapping.size);
}

IOReturn IODataQueueDequeue(IODataQueueMemory* dataQueue, void* data, uint32_t* dataSize)
{
    const QueueMapping mapping = findMapping(dataQueue);
    if (!mapping.size || !dataSize || (!data && *dataSize))
        return kIOReturnBadArgument;
    switch (tw::wire::dequeueData(dataQueue, mapping.size, data, *dataSize)) {
    case tw::wire::DequeueStatus::Ok: return kIOReturnSuccess;
    case tw::wire::DequeueStatus::Empty: return kIOReturnUnderrun;
    case tw::wire::DequeueStatus::TooSmall: return kIOReturnNoSpace;
    case tw::wire::DequeueStatus::Corrupt: break;
    }
    return kIOReturnError;
}
