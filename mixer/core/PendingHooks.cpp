// Calls into parts of the mixer that are not written yet: the strip's other
// gestures. Each body stays empty until its part arrives and moves it to its
// own file.
#include "mixer/core/MixerWindow.h"

// Strip gestures besides the fader
void slider::rbutton_down(short, short) {}
void slider::mouse_wheel(short, short, short) {}
