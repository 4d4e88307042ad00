// The connection calls of the MIDI input queue: its notification port and
// its memory.
#include "iokit/ConnectionCalls.h"
#include "iokit/IOKitLib.h"
#include "iokit/QueueMappings.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tw::iokit;

// 1 MiB; a larger size named by the driver is refused before anything is mapped.
constexpr uint64_t kMaxQueueMemory = 1 << 20;

} // namespace

// Passes the queue port's eventfd to the driver over the connection's socket, so that the driver
// can signal new data directly. The port object keeps its own descriptor and closes it in its
// destructor.
kern_return_t IOConnectSetNotificationPort(io_connect_t connect, uint32_t type, mach_port_t port, uintptr_t)
{
    const std::shared_ptr<Connection> connection = find<Connection>(connect);
    const std::shared_ptr<QueuePort> queuePort = find<QueuePort>(port);
    if (!connection)
        return kIOReturnNotOpen;
    if (!queuePort || type != 1)
        return kIOReturnBadArgument;
    tw::wire::Message request;
    request.kind = tw::wire::Kind::SetNotificationPort;
    request.code = type;
    const int passed[] = {queuePort->fd};
    const std::optional<tw::wire::Message> reply = connectionExchange(*connection, request, passed);
    // A missing reply means the exchange itself failed; otherwise the driver's own result code
    // goes back unchanged.
    return reply ? IOReturn(reply->code) : kIOReturnNotResponding;
}

kern_return_t IOConnectMapMemory(io_connect_t connect, uint32_t memoryType, task_port_t, mach_vm_address_t* atAddress,
                                 mach_vm_size_t* ofSize, IOOptionBits)
{
    const std::shared_ptr<Connection> connection = find<Connection>(connect);
    if (!connection)
        return kIOReturnNotOpen;
    if (!atAddress || !ofSize)
        return kIOReturnBadArgument;
    tw::wire::Message request;
    request.kind = tw::wire::Kind::MapMemory;
    request.code = memoryType;
    std::vector<int> received;
    const std::optional<tw::wire::Message> reply = connectionExchange(*connection, request, {}, &received);
    // Success needs exactly one descriptor and one scalar, as received[0] and scalars[0] are read
    // below without another check.
    const IOReturn result = !reply ? kIOReturnNotResponding
                            : reply->code != uint32_t(kIOReturnSuccess) ? IOReturn(reply->code)
                            : received.size() != 1 || reply->scalars.size() != 1 ? kIOReturnError
                                                                                  : kIOReturnSuccess;
    // Descriptors that arrived with a refused or malformed reply already belong to this process
    // and would leak if left open.
    if (result != kIOReturnSuccess) {
        for (int fd : received)
            close(fd);
        return result;
    }
    // The size the driver names must be what the memory really holds.
    const int fd = received[0];
    struct stat info {};
    const uint64_t size = reply->scalars[0];
    void* memory = MAP_FAILED;
    // mmap rejects a zero length, and touching pages past the end of a shorter file would raise
    // SIGBUS, so the size must match exactly.
    if (size && size <= kMaxQueueMemory && fstat(fd, &info) == 0 && uint64_t(info.st_size) == size)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid without its descriptor, so this close serves both success and
    // failure.
    close(fd);
    if (memory == MAP_FAILED)
        return kIOReturnNoMemory;
    // The entry holds a reference to the connection, which therefore outlives its handle until the
    // memory is unmapped.
    addMapping({memory, size_t(size), connection});
    *atAddress = reinterpret_cast<mach_vm_address_t>(memory);
    *ofSize = size;
    return kIOReturnSuccess;
}

kern_return_t IOConnectUnmapMemory(io_connect_t connect, uint32_t, task_port_t, mach_vm_address_t atAddress)
{
    const std::shared_ptr<Connection> connection = find<Connection>(connect);
    if (!connection)
        return kIOReturnNotOpen;
    // Unmapping is purely local: no request goes to the driver.
    return removeMapping(reinterpret_cast<const void*>(atAddress), connection) ? kIOReturnSuccess
                                                                                : kIOReturnBadArgument;
}

kern_return_t mach_port_destroy(task_t, mach_port_t name)
{
    // The typed lookup comes first so that a handle of another kind, such as a connection, is not
    // removed here.
    return find<QueuePort>(name) && removeObject(name) ? KERN_SUCCESS : KERN_FAILURE;
}
