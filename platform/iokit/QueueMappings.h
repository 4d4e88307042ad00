#pragma once
// The MIDI queues mapped into this process and the ports that wake their
// readers. A mapping remembers its connection, so a reader learns at once
// when the driver has gone.
#include "iokit/IOObjects.h"

#include <cstddef>
#include <memory>

namespace tw::iokit {

// A notification port of a data queue: an eventfd that the driver signals.
struct QueuePort : IOObject {
    explicit QueuePort(int fd) : fd(fd) {}
    ~QueuePort() override;
    const int fd;
};

struct QueueMapping {
    void* address = nullptr;
    size_t size = 0;
    std::shared_ptr<Connection> connection;
};

void addMapping(const QueueMapping& mapping);
// The mapping at address; size 0 when there is none.
QueueMapping findMapping(const void* address);
// Unmaps and forgets it; false when address was not mapped by connection.
bool removeMapping(const void* address, const std::shared_ptr<Connection>& connection);

} // namespace tw::iokit
