#pragma once
// The layer's objects behind io_object_t handles: services, iterators,
// connections and notifications, in one table that any thread may use.
#include "iokit/IOKitLib.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/FrameReader.h"

#include <deque>
#include <memory>
#include <mutex>

namespace tw::iokit {

struct IOObject {
    virtual ~IOObject() = default;
};

struct Service : IOObject {
    explicit Service(uint32_t card) : card(card) {}
    const uint32_t card; // the driver's card id
};

struct Iterator : IOObject {
    std::mutex mutex;
    std::deque<uint32_t> cards; // services not yet handed out
};

// One user-client connection: a socket and a call channel of its own, one
// request at a time.
struct Connection : IOObject {
    explicit Connection(int fd) : fd(fd) {}
    ~Connection() override;
    std::mutex mutex;
    int fd;
    wire::FrameReader reader;
    std::unique_ptr<wire::CallChannel> channel; // none: calls go on the socket
    uint32_t sequence = 0;                      // of the channel call posted last
    bool dead = false; // the driver went away: every call fails at once
};

// The handle of a new object; 0 when the table is full.
io_object_t addObject(std::shared_ptr<IOObject> object);
std::shared_ptr<IOObject> findObject(io_object_t handle);
template <typename T> std::shared_ptr<T> find(io_object_t handle)
{
    return std::dynamic_pointer_cast<T>(findObject(handle));
}
// False when the handle names nothing.
bool removeObject(io_object_t handle);

} // namespace tw::iokit
