/*
 * Converts nanoseconds to host-time units by the timebase ratio, or returns them unchanged when no
 * ratio is available.
 */
#include "mach/AbsoluteTime.h"
#include "mach/mach_time.h"

AbsoluteTime NanosecondsToAbsolute(Nanoseconds nanoseconds)
{
    mach_timebase_info_data_t info{};
    if (mach_timebase_info(&info) != KERN_SUCCESS || info.numer == 0)
        return nanoseconds;
    // The 128-bit product cannot overflow; with numer 125 and denom 3, 1000 ns gives 24.
    return AbsoluteTime((unsigned __int128)nanoseconds * info.denom / info.numer);
}
