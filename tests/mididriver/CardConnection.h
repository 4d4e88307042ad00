/*
 * Walks the matching driver services up to the wanted index and returns an open connection, or 0
 * when there are too few cards or a step fails.
 */
#pragma once
// Opens the n-th card of the driver the test runs, as the plug-in does.
#include "deviceif/DriverInterface.h"
#include "iokit/IOKitLib.h"

inline io_connect_t openCard(int index)
{
    mach_port_t master = MACH_PORT_NULL;
    io_iterator_t iterator = 0;
    if (IOMasterPort(bootstrap_port, &master) != KERN_SUCCESS ||
        IOServiceGetMatchingServices(master, IOServiceMatching(kTidewellServiceClass), &iterator) != KERN_SUCCESS)
        return 0;
    io_connect_t connection = 0;
    for (int i = 0; i <= index; ++i) {
        io_service_t service = IOIteratorNext(iterator);
        if (!service)
            break;
        if (i == index && IOServiceOpen(service, mach_task_self(), 0, &connection) != KERN_SUCCESS)
            connection = 0;
        // Skipped services are released too; the opened connection does not depend on this
        // reference.
        IOObjectRelease(service);
    }
    IOObjectRelease(iterator);
    return connection;
}
