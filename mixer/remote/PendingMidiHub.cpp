// The hand-off's last step, which reaches the mixer window's midiCallback
// once the mixer window is a CWindow; until then a received word goes
// nowhere.
#include "mixer/remote/MidiHub.h"

OSStatus MIDIEventHandler(EventHandlerCallRef, EventRef, void*) { return noErr; }
