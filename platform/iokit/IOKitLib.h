#pragma once
// The user side of the kernel driver: services, user-client connections,
// method calls, notifications and the shared MIDI input queue. Every call
// reaches tidewell-driverd over its Unix-domain socket ($TIDEWELL_DRIVER, or
// $XDG_RUNTIME_DIR/tidewell-dsp/driver.sock, where a driver is started on
// demand when none answers).
#include "corefoundation/CFBase.h"
#include "corefoundation/CFRunLoop.h"
#include "mach/MachTypes.h"

typedef kern_return_t IOReturn;
typedef mach_port_t io_object_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_connect_t;
typedef uint64_t mach_vm_address_t;
typedef uint64_t mach_vm_size_t;
typedef uint32_t IOOptionBits;
typedef char io_name_t[128];

constexpr IOReturn kIOReturnSuccess = 0;
constexpr IOReturn kIOReturnError = int(0xE00002BC);
constexpr IOReturn kIOReturnNoMemory = int(0xE00002BD);
constexpr IOReturn kIOReturnBadArgument = int(0xE00002C2);
constexpr IOReturn kIOReturnUnsupported = int(0xE00002C7);
constexpr IOReturn kIOReturnNotOpen = int(0xE00002CD);
constexpr IOReturn kIOReturnNoDevice = int(0xE00002C0);
constexpr IOReturn kIOReturnNotAttached = int(0xE00002D9);
constexpr IOReturn kIOReturnNotResponding = int(0xE00002ED);
constexpr IOReturn kIOReturnUnderrun = int(0xE00002E7);

constexpr natural_t kIOMessageServiceIsTerminated = 0xE0000010;

constexpr mach_port_t kIOMasterPortDefault = MACH_PORT_NULL;
constexpr IOOptionBits kIOMapAnywhere = 0x00000001;

// Matching dictionaries name a service class.
struct __CFDictionary;
typedef const __CFDictionary* CFDictionaryRef;
typedef __CFDictionary* CFMutableDictionaryRef;

struct IONotificationPort;
typedef IONotificationPort* IONotificationPortRef;

typedef void (*IOServiceMatchingCallback)(void* refcon, io_iterator_t iterator);
typedef void (*IOServiceInterestCallback)(void* refcon, io_service_t service, natural_t messageType,
                                          void* messageArgument);

kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);
CFMutableDictionaryRef IOServiceMatching(const char* name);
// Consumes one reference of matching.
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);
io_object_t IOIteratorNext(io_iterator_t iterator);
kern_return_t IOObjectRelease(io_object_t object);

kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type, io_connect_t* connect);
kern_return_t IOServiceClose(io_connect_t connect);

// Method calls of a connection, scalar and structure forms. Counts and sizes
// are in-out: on return they hold what the driver gave back.
kern_return_t IOConnectCallMethod(io_connect_t connection, uint32_t selector, const uint64_t* input,
                                  uint32_t inputCount, const void* inputStruct, size_t inputStructCnt,
                                  uint64_t* output, uint32_t* outputCnt, void* outputStruct,
                                  size_t* outputStructCnt);
kern_return_t IOConnectCallScalarMethod(io_connect_t connection, uint32_t selector, const uint64_t* input,
                                        uint32_t inputCount, uint64_t* output, uint32_t* outputCnt);
kern_return_t IOConnectCallStructMethod(io_connect_t connection, uint32_t selector, const void* inputStruct,
                                        size_t inputStructCnt, void* outputStruct, size_t* outputStructCnt);

// Notifications are delivered on the run loop that holds the port's source.
IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
void IONotificationPortDestroy(IONotificationPortRef notify);
CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify);

// notificationType "IOServiceFirstPublish"; consumes one reference of matching.
// The callback is armed once the iterator has been drained.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification);
// interestType "IOGeneralInterest"; termination arrives as
// kIOMessageServiceIsTerminated.
kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notifyPort, io_service_t service,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification);

// MIDI input: the connection's data queue, memory shared with the driver, and
// the port that is told when data arrives.
kern_return_t IOConnectSetNotificationPort(io_connect_t connect, uint32_t type, mach_port_t port,
                                           uintptr_t reference);
kern_return_t IOConnectMapMemory(io_connect_t connect, uint32_t memoryType, task_port_t intoTask,
                                 mach_vm_address_t* atAddress, mach_vm_size_t* ofSize, IOOptionBits options);
kern_return_t IOConnectUnmapMemory(io_connect_t connect, uint32_t memoryType, task_port_t fromTask,
                                   mach_vm_address_t atAddress);
kern_return_t mach_port_destroy(task_t task, mach_port_t name);
