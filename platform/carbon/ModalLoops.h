#pragma once
// Application-modal loops: while one runs for a window, only that window
// takes the user's input; events, timers and posted events go on.
#include "carbon/Events.h"

// Runs until QuitAppModalLoopForWindow for the window, or until the window is
// disposed of. The window is shown application-modal for the time of the loop.
OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);

typedef UInt32 ThemeCursor;
enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeWatchCursor = 7,
};
OSStatus SetThemeCursor(ThemeCursor cursor);
