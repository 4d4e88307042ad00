#pragma once
// The once-a-second poll: status texts of the current card, the box link
// kept as its settings word asks, the DDS multiplier lock, and the end of
// the application when the driver goes away.
#include "carbon/Carbon.h"

void TimerAction(EventLoopTimerRef theTimer, void* userData);
// Reads card i's three status words. A failed read asks the event loop to
// end and leaves the words as they were; it then answers false.
bool GetStatus(int i, int* status, int* version, int* control);
// Sends the box link toggle to the current card's command FIFO.
void SendDisconnect();

// The poll draws again on the next change, as at launch.
void ResetStatusPoll();
