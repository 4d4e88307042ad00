/*
 * Turns IOKit user-client calls into requests to the driver and gives the caller handles for the
 * resulting objects. A matching dictionary leads to an iterator of card ids, the iterator to
 * services, and a service to a connection, which carries the method calls. Calls resolve a handle
 * to a shared_ptr and hold it while they work. Notification ports have a driver socket of their
 * own, which a run loop source watches and PortCore reads.
 */
#include "iokit/IOKitLib.h"

#include "corefoundation/RunLoopSource.h"
#include "deviceif/DriverInterface.h"
#include "iokit/CallRefusal.h"
#include "iokit/ConnectionCalls.h"
#include "iokit/DriverLink.h"
#include "iokit/IOObjects.h"
#include "iokit/NotificationPort.h"

#include <cstring>
#include <string>

// Holds just the class name, the one thing that matching compares.
struct __CFDictionary : __CFType {
    explicit __CFDictionary(std::string className) : className(std::move(className)) {}
    const std::string className;
};

namespace {

using namespace tw::iokit;

// Takes over the caller's reference of a matching dictionary.
struct ConsumedMatching {
    explicit ConsumedMatching(CFDictionaryRef matching) : matching(matching) {}
    ~ConsumedMatching() { CFRelease(matching); }
    bool matchesDriver() const { return matching && matching->className == kTidewellServiceClass; }
    CFDictionaryRef matching;
};

// An iterator over the published services; nothing when no driver answers.
std::shared_ptr<Iterator> servicesIterator(const ConsumedMatching& matching, uint64_t& seq)
{
    auto iterator = std::make_shared<Iterator>();
    seq = 0;
    // Another class gives an empty iterator and a seq of 0 without asking the driver, so such a
    // query succeeds even when no driver answers.
    if (!matching.matchesDriver())
        return iterator;
    const std::optional<std::vector<uint32_t>> cards = listServices(seq);
    if (!cards)
        return nullptr;
    iterator->cards.assign(cards->begin(), cards->end());
    return iterator;
}

} // namespace

kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort)
{
    if (!masterPort)
        return kIOReturnBadArgument;
    *masterPort = kIOMasterPortDefault;
    return kIOReturnSuccess;
}

// The caller owns the result until it passes it to a matching call, which consumes that reference.
CFMutableDictionaryRef IOServiceMatching(const char* name)
{
    return name ? new __CFDictionary(name) : nullptr;
}

kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing)
{
    // Built before the argument checks, so the caller's reference is consumed on every return,
    // errors included.
    const ConsumedMatching consumed(matching);
    if (!matching || !existing)
        return kIOReturnBadArgument;
    uint64_t seq = 0;
    std::shared_ptr<Iterator> iterator = servicesIterator(consumed, seq);
    if (!iterator)
        return kIOReturnNotResponding;
    *existing = addObject(iterator);
    return *existing ? kIOReturnSuccess : kIOReturnNoMemory;
}

// Takes the next card off the iterator and wraps it in a Service with a handle of its own, which
// the caller must release. The result is 0 at the end of the list and also for a handle that is
// not an iterator.
io_object_t IOIteratorNext(io_iterator_t handle)
{
    const std::shared_ptr<Iterator> iterator = find<Iterator>(handle);
    if (!iterator)
        return 0;
    uint32_t card = 0;
    {
        // Held for the test and the pop together, so two threads sharing an iterator cannot take
        // the same entry; the new handle is made after the lock is dropped.
        std::lock_guard lock(iterator->mutex);
        if (iterator->cards.empty())
            return 0;
        card = iterator->cards.front();
        iterator->cards.pop_front();
    }
    return addObject(std::make_shared<Service>(card));
}

kern_return_t IOObjectRelease(io_object_t object)
{
    // A call still running on another thread keeps the object through its own shared_ptr, so the
    // object outlives its handle until that call ends.
    return removeObject(object) ? kIOReturnSuccess : kIOReturnBadArgument;
}

// Opens the card on a new socket, then attaches the call channel, and makes the handle last, so no
// other thread can reach the connection before its setup is over. On failure *connect stays 0,
// provided the arguments were valid.
kern_return_t IOServiceOpen(io_service_t serviceHandle, task_port_t, uint32_t, io_connect_t* connect)
{
    const std::shared_ptr<Service> service = find<Service>(serviceHandle);
    if (!service || !connect)
        return kIOReturnBadArgument;
    *connect = 0;
    const int fd = connectToDriver();
    if (fd < 0)
        return kIOReturnNotResponding;
    auto connection = std::make_shared<Connection>(fd);
    tw::wire::Message request;
    request.kind = tw::wire::Kind::Open;
    request.code = service->card;
    const std::optional<tw::wire::Message> reply = exchange(fd, connection->reader, request);
    if (!reply)
        return kIOReturnNotResponding;
    // The reply carries the driver's IOReturn as an unsigned code; a refusal goes back to the
    // caller unchanged.
    if (reply->code != uint32_t(kIOReturnSuccess))
        return IOReturn(reply->code);
    attachCallChannel(*connection);
    *connect = addObject(connection);
    return *connect ? kIOReturnSuccess : kIOReturnNoMemory;
}

kern_return_t IOServiceClose(io_connect_t connect)
{
    // Looked up as a Connection first, so that a handle of another kind is refused and not
    // removed.
    return find<Connection>(connect) && removeObject(connect) ? kIOReturnSuccess : kIOReturnBadArgument;
}

// The scalar and structure variants both end here. The caller's buffers are checked against the
// wire limits and wrapped in spans without a copy, and connectionCall writes the output straight
// into them. The two output counts are in-out: room on entry, amount filled on return. When the
// handle, the selector or an argument is refused before the call, they keep their entry values.
kern_return_t IOConnectCallMethod(io_connect_t connect, uint32_t selector, const uint64_t* input,
                                  uint32_t inputCount, const void* inputStruct, size_t inputStructCnt,
                                  uint64_t* output, uint32_t* outputCnt, void* outputStruct,
                                  size_t* outputStructCnt)
{
    const std::shared_ptr<Connection> connection = find<Connection>(connect);
    if (!connection)
        return kIOReturnNotOpen;
    // Tested before connectionCall takes the connection's lock, so a refused selector fails at
    // once and does not queue behind a call in progress.
    if (tw::iokit::callsRefused(selector))
        return kIOReturnAborted;
    // Room exists only when both the buffer and its size are given; with either one null the
    // capacity is 0.
    const size_t outputCapacity = outputStruct && outputStructCnt ? *outputStructCnt : 0;
    if (inputCount > tw::wire::kMaxScalars || (inputCount && !input) || inputStructCnt > tw::wire::kMaxCallStructure ||
        (inputStructCnt && !inputStruct) || outputCapacity > tw::wire::kMaxCallStructure)
        return kIOReturnBadArgument;
    // Excess room for scalars is cut to kMaxScalars, while excess structure room is refused above.
    const uint32_t scalarCapacity = output && outputCnt ? std::min(*outputCnt, tw::wire::kMaxScalars) : 0;
    CallArguments call;
    call.selector = selector;
    call.scalars = {input, inputCount};
    call.input = {static_cast<const uint8_t*>(inputStruct), inputStructCnt};
    call.outputScalars = {output, scalarCapacity};
    call.output = {static_cast<uint8_t*>(outputStruct), outputCapacity};
    const IOReturn result = connectionCall(*connection, call);
    // Other errors keep their counts, since an error reply can carry output too;
    // kIOReturnNotResponding reports both as 0.
    if (outputCnt)
        *outputCnt = result == kIOReturnNotResponding ? 0 : call.outputScalarCount;
    if (outputStructCnt)
        *outputStructCnt = result == kIOReturnNotResponding ? 0 : call.outputSize;
    return result;
}

kern_return_t IOConnectCallScalarMethod(io_connect_t connection, uint32_t selector, const uint64_t* input,
                                        uint32_t inputCount, uint64_t* output, uint32_t* outputCnt)
{
    return IOConnectCallMethod(connection, selector, input, inputCount, nullptr, 0, output, outputCnt, nullptr,
                               nullptr);
}

kern_return_t IOConnectCallStructMethod(io_connect_t connection, uint32_t selector, const void* inputStruct,
                                        size_t inputStructCnt, void* outputStruct, size_t* outputStructCnt)
{
    return IOConnectCallMethod(connection, selector, nullptr, 0, inputStruct, inputStructCnt, nullptr, nullptr,
                               outputStruct, outputStructCnt);
}

// Subscribes and reads the reply before the run loop source exists, so that reply is consumed here
// and cannot reach deliver as an event.
IONotificationPortRef IONotificationPortCreate(mach_port_t)
{
    const int fd = connectToDriver();
    if (fd < 0)
        return nullptr;
    auto core = std::make_shared<PortCore>(fd);
    tw::wire::Message request;
    request.kind = tw::wire::Kind::Subscribe;
    const std::optional<tw::wire::Message> reply = exchange(fd, core->reader(), request);
    if (!reply || reply->code != uint32_t(kIOReturnSuccess))
        return nullptr;
    auto* port = new IONotificationPort;
    port->core = core;
    // The callback holds the core and not the port, so it stays valid after the port is deleted.
    port->source = tw::createFdRunLoopSource(fd, [core] { core->deliver(); });
    return port;
}

void IONotificationPortDestroy(IONotificationPortRef notify)
{
    if (!notify)
        return;
    // Comes before the release because a run loop that still holds the source can call deliver
    // after the port is gone.
    notify->core->silence();
    CFRelease(notify->source); // a run loop that still holds it keeps the core alive
    delete notify;
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify)
{
    return notify ? notify->source : nullptr;
}

// Returns the cards already published in the iterator and registers the same iterator with the
// port for later ones. The list comes over the shared socket and events over the port's own, so
// their order of arrival says nothing; seq, the driver's event count when the list was made, tells
// the core where the list ends.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification)
{
    const ConsumedMatching consumed(matching);
    if (!notifyPort || !matching || !notification || !notificationType)
        return kIOReturnBadArgument;
    if (std::strcmp(notificationType, "IOServiceFirstPublish") != 0)
        return kIOReturnUnsupported;
    uint64_t seq = 0;
    std::shared_ptr<Iterator> iterator = servicesIterator(consumed, seq);
    if (!iterator)
        return kIOReturnNotResponding;
    *notification = addObject(iterator);
    // The handle must exist before addMatching, which receives it along with the iterator.
    if (!*notification)
        return kIOReturnNoMemory;
    // A matching of another class never hears of a publication.
    notifyPort->core->addMatching(iterator, *notification, consumed.matchesDriver() ? callback : nullptr, refCon,
                                  seq);
    return kIOReturnSuccess;
}

kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notifyPort, io_service_t serviceHandle,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification)
{
    const std::shared_ptr<Service> service = find<Service>(serviceHandle);
    if (!notifyPort || !service || !interestType || !notification)
        return kIOReturnBadArgument;
    if (std::strcmp(interestType, "IOGeneralInterest") != 0)
        return kIOReturnUnsupported;
    // Keeps the service's handle and card id, not the Service object, so an interest does not
    // prolong the service's life.
    auto interest = std::make_shared<Interest>();
    interest->service = serviceHandle;
    interest->card = service->card;
    interest->callback = callback;
    interest->refCon = refCon;
    *notification = addObject(interest);
    if (!*notification)
        return kIOReturnNoMemory;
    // Done last, so a failed addObject leaves nothing registered with the port.
    notifyPort->core->addInterest(interest);
    return kIOReturnSuccess;
}
