#include "deviceif/notifier.h"
#include "deviceif/DriverInterface.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The applications' build and the MIDI plug-in's name the watch differently
// when it gives up.
#ifdef TW_NOTIFIER_PLUGIN
constexpr const char* kAssertionSource = "notifier";
constexpr unsigned kAssertionLine = 135;
#else
constexpr const char* kAssertionSource = "Notifier";
constexpr unsigned kAssertionLine = 127;
#endif

[[noreturn]] void failedAssertion(const char* expression)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", kAssertionSource, kAssertionLine, expression);
    std::fflush(stderr);
    std::abort();
}

} // namespace

// Stays compiled in: a card that cannot be watched must not go unnoticed.
#define WATCH_ASSERT(expression) ((expression) ? (void)0 : failedAssertion(#expression))

notifier::notifier() : notifier(nullptr, nullptr) {}

notifier::notifier(void (*callback)(void*), void* context)
    : gNotificationPort(nullptr), callback(callback), context(context), removed(0)
{
    StartWatching();
}

notifier::~notifier()
{
    if (!gNotificationPort)
        return;
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(gNotificationPort),
                          kCFRunLoopDefaultMode);
    IONotificationPortDestroy(gNotificationPort);
}

// A watch that stops early stays inert: it never reports anything.
void notifier::StartWatching()
{
    mach_port_t masterPort = MACH_PORT_NULL;
    if (IOMasterPort(bootstrap_port, &masterPort) != KERN_SUCCESS)
        return;
    gNotificationPort = IONotificationPortCreate(masterPort);
    if (!gNotificationPort)
        return;
    io_iterator_t iterator = 0;
    if (IOServiceAddMatchingNotification(gNotificationPort, "IOServiceFirstPublish",
                                         IOServiceMatching(kTidewellServiceClass), S_MyDeviceAddedCallback,
                                         this, &iterator) != kIOReturnSuccess)
        return;
    // Arms the cards that exist already; draining the iterator re-arms the matching.
    S_MyDeviceAddedCallback(this, iterator);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(gNotificationPort),
                       kCFRunLoopDefaultMode);
}

void notifier::S_MyDeviceAddedCallback(void* refcon, io_iterator_t iterator)
{
    auto* watch = static_cast<notifier*>(refcon);
    while (io_service_t service = IOIteratorNext(iterator))
        watch->MyDeviceAddedCallback(service);
    // A return is reported once, after every card published with it is armed.
    if (watch->callback && watch->removed) {
        watch->callback(watch->context);
        watch->removed = 0;
    }
}

// The service and its notification are kept for the watch's whole life.
void notifier::MyDeviceAddedCallback(io_service_t service)
{
    io_object_t notification = 0;
    const kern_return_t result = IOServiceAddInterestNotification(
        gNotificationPort, service, "IOGeneralInterest", MyDeviceInterestCallback, this, &notification);
    WATCH_ASSERT(kIOReturnSuccess == result);
}

void notifier::MyDeviceInterestCallback(void* refcon, io_service_t service, natural_t messageType,
                                        void* argument)
{
    if (messageType != kIOMessageServiceIsTerminated)
        return;
    auto* watch = static_cast<notifier*>(refcon);
    if (watch->callback)
        watch->callback(watch->context);
    watch->removed = 1;
}
