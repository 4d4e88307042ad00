#pragma once
// The user side of a driver's data queue: a ring of entries in memory that the
// driver shares through IOConnectMapMemory, with a port that it signals.
#include "iokit/IOKitLib.h"

struct IODataQueueMemory;

mach_port_t IODataQueueAllocateNotificationPort();
// Blocks until the queue holds an entry or the port is signalled.
IOReturn IODataQueueWaitForAvailableData(IODataQueueMemory* dataQueue, mach_port_t notificationPort);
Boolean IODataQueueDataAvailable(IODataQueueMemory* dataQueue);
// dataSize: in, the buffer's size; out, the entry's size. An entry larger than
// the buffer is refused (kIOReturnNoSpace) and stays in the queue.
IOReturn IODataQueueDequeue(IODataQueueMemory* dataQueue, void* data, uint32_t* dataSize);

constexpr IOReturn kIOReturnNoSpace = int(0xE00002D4);
