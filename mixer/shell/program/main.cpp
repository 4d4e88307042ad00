// TVAX Mixer.
#include "mixer/shell/main.h"

int main() { return MixerApplicationMain(); }
