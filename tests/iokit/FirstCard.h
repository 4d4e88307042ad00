/*
 * Looks up the driver's services by class, opens the first and returns the connection, which the
 * caller closes with IOServiceClose; a failed step is recorded as a test failure but does not stop
 * the test.
 */
#pragma once
// The tests' way to open the first card the driver publishes.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"

#include <gtest/gtest.h>

inline io_connect_t openFirstCard()
{
    io_iterator_t iterator = 0;
    EXPECT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    const io_service_t service = IOIteratorNext(iterator);
    io_connect_t connection = 0;
    EXPECT_EQ(IOServiceOpen(service, mach_task_self(), 0, &connection), kIOReturnSuccess);
    IOObjectRelease(service);
    IOObjectRelease(iterator);
    return connection;
}
