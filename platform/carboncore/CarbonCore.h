#pragma once
// Ticks of the classic toolbox: 60 a second, counted on the host clock;
// and the host time itself.
#include "mach/AbsoluteTime.h"

// Ticks since the host clock's origin.
unsigned long TickCount();
// Waits numTicks ticks; finalTicks, when given, receives TickCount() after.
void Delay(unsigned long numTicks, unsigned long* finalTicks);

// Host time since the host clock's origin, in host-time units.
AbsoluteTime UpTime();
