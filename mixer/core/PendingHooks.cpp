// Calls into parts of the mixer that are not written yet: the panel's
// presses and drawing, the matrix window, the strip's other gestures and
// the commands. Each body stays empty until its part arrives and moves it
// to its own file.
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"

// Matrix window
void slider::UpdateMatrix(char) {}

// Panel
int button::button_down(short, short, bool) { return 0; }
void button::button_up() {}
void button::rbutton_down(short, short) {}
void button::set_button(int) {}
void button::paint() {}

// Strip gestures besides the fader
void slider::rbutton_down(short, short) {}
void slider::mouse_wheel(short, short, short) {}

// Commands
void MixerWindow::MenuBar(int) {}
void MixerWindow::KeyDown(char) {}
void MixerWindow::DialogCallback() {}
