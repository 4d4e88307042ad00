/*
 * Keeps the process-wide table of mapped queue memory, keyed by start address and guarded by one
 * mutex. Entries are added once the memory is mapped, handed out as copies, and taken out just
 * before the memory is unmapped.
 */
#include "iokit/QueueMappings.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace tw::iokit {
namespace {

struct Mappings {
    std::mutex mutex;
    std::map<const void*, QueueMapping> byAddress;
};

Mappings& mappings()
{
    static auto* table = new Mappings;
    return *table;
}

} // namespace

QueuePort::~QueuePort() { close(fd); }

void addMapping(const QueueMapping& mapping)
{
    Mappings& m = mappings();
    std::lock_guard lock(m.mutex);
    m.byAddress[mapping.address] = mapping;
}

QueueMapping findMapping(const void* address)
{
    Mappings& m = mappings();
    std::lock_guard lock(m.mutex);
    const auto found = m.byAddress.find(address);
    return found == m.byAddress.end() ? QueueMapping{} : found->second;
}

bool removeMapping(const void* address, const std::shared_ptr<Connection>& connection)
{
    QueueMapping gone;
    {
        Mappings& m = mappings();
        std::lock_guard lock(m.mutex);
        const auto found = m.byAddress.find(address);
        // Only the exact start address matches, and only for the connection that mapped it.
        if (found == m.byAddress.end() || found->second.connection != connection)
            return false;
        gone = found->second;
        m.byAddress.erase(found);
    }
    // The entry is already out of the table, so no lookup from here on returns this address.
    munmap(gone.address, gone.size);
    return true;
}

} // namespace tw::iokit
