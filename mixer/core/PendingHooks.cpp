// Calls into parts of the mixer that are not written yet: the panel's
// presses and drawing, the matrix window, the strip's other gestures, the
// commands and the control-surface feedback. Each body stays
// empty until its part arrives and moves it to its own file.
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"

#include <cstdint>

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

// Control-surface mapping
void MixerWindow::midiCallback(unsigned int) {}
void MixerWindow::Activate(bool) {}
void MixerWindow::SetMarker() {}
// No bank bound until the surface's strip counts arrive.
int MixerWindow::MaxIndex() { return INT32_MAX; }
void MixerWindow::init_controller() {}
void MixerWindow::draw_volume(int) {}
void MixerWindow::move_fader(int, double) {}
void MixerWindow::vpot_led(int, int) {}
void MixerWindow::led(int, int, int) {}
