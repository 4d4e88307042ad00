#pragma once
// Ticks of the classic toolbox: 60 a second, counted on the host clock.

// Ticks since the host clock's origin.
unsigned long TickCount();
// Waits numTicks ticks; finalTicks, when given, receives TickCount() after.
void Delay(unsigned long numTicks, unsigned long* finalTicks);
