// Calls of the gain path into parts of the mixer that are not written yet:
// the strip view (pictures and texts), the matrix window, the panel's
// drawing and the control-surface feedback. Each body stays empty until its
// part arrives and moves it to its own file.
#include "mixer/core/MixerWindow.h"

// Strip view
void slider::paint() {}
void slider::draw_bus() {}
void slider::draw_volume(bool) {}
void slider::draw_text() {}
void slider::copy_menu() {}
void slider::paste_menu(bool) {}
void slider::draw_fader_knob(short, short) {}
void slider::draw_pan_knob(short, short) {}
void slider::draw_mute_button() {}
void slider::draw_solo_button() {}

// Matrix window cells of bus b (nothing while the matrix window is missing)
void slider::UpdateMatrix(char) {}

// Panel drawing and button LEDs
void button::set_button(int) {}

// Control-surface feedback
void MixerWindow::move_fader(int, double) {}
void MixerWindow::vpot_led(int, int) {}
void MixerWindow::led(int, int, int) {}
