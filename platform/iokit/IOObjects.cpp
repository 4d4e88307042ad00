#include "iokit/IOObjects.h"

#include <unistd.h>
#include <unordered_map>

namespace tw::iokit {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<io_object_t, std::shared_ptr<IOObject>> objects;
    io_object_t next = 0x1000;
};

Table& table()
{
    static auto* objects = new Table; // outlives every static that holds a handle
    return *objects;
}

} // namespace

Connection::~Connection()
{
    close(fd);
    // A driver asleep on the channel would notice the close only when it next
    // looks at the socket.
    if (channel) {
        channel->slot().driverWake.fetch_add(1);
        wire::wakeWaiters(channel->slot().driverWake);
    }
}

io_object_t addObject(std::shared_ptr<IOObject> object)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Handles are not reused soon, so a stale one names nothing.
    for (int tries = 0; tries < 1 << 20; ++tries) {
        const io_object_t handle = t.next++;
        if (handle < 0x1000)
            continue;
        if (t.objects.emplace(handle, object).second)
            return handle;
    }
    return 0;
}

std::shared_ptr<IOObject> findObject(io_object_t handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.objects.find(handle);
    return found == t.objects.end() ? nullptr : found->second;
}

bool removeObject(io_object_t handle)
{
    std::shared_ptr<IOObject> gone; // destroyed outside the lock
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.objects.find(handle);
    if (found == t.objects.end())
        return false;
    gone = std::move(found->second);
    t.objects.erase(found);
    return true;
}

} // namespace tw::iokit
