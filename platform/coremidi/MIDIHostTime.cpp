/*
 * Converts between host time and nanoseconds through a double, so results are cut to whole units
 * and values above 2^53 may lose low bits.
 */
#include "coremidi/MIDIServices.h"
#include "mach/mach_time.h"

namespace {

// Nanoseconds per host-time unit never change while the program runs.
double nanoRatio()
{
    static const double ratio = [] {
        mach_timebase_info_data_t info{};
        // Without a usable timebase, one unit counts as one nanosecond.
        if (mach_timebase_info(&info) != KERN_SUCCESS || info.denom == 0)
            return 1.0;
        return double(info.numer) / double(info.denom);
    }();
    return ratio;
}

} // namespace

MIDITimeStamp MIDIGetCurrentHostTime() { return mach_absolute_time(); }

uint64_t MIDIConvertHostTimeToNanos(MIDITimeStamp hostTime) { return uint64_t(double(hostTime) * nanoRatio()); }

MIDITimeStamp MIDIConvertNanosToHostTime(uint64_t nanos) { return MIDITimeStamp(double(nanos) / nanoRatio()); }
