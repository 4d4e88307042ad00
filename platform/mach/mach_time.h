#pragma once
// Host time. One host-time unit is one nanosecond here, read from the
// process's host clock (see HostClock.h), so tests can drive it.
#include "mach/MachTypes.h"

struct mach_timebase_info_data_t {
    uint32_t numer;
    uint32_t denom;
};
typedef mach_timebase_info_data_t* mach_timebase_info_t;

uint64_t mach_absolute_time();
kern_return_t mach_timebase_info(mach_timebase_info_t info);
