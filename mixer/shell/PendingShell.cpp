// The window layer's walks over the card windows. They reach the mixer
// windows and their matrix windows, and arrive with the shell's start-up,
// once the mixer window is a CWindow.
#include "mixer/shell/CWindow.h"
#include "mixer/shell/main.h"

void LiveScrollProc(ControlRef, short) {}

int any_window_visible() { return 0; }
