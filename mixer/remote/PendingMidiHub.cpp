// The hub's CoreMIDI traffic, until the control-surface transport arrives:
// it starts unconnected and sends and receives nothing.
#include "mixer/remote/MidiHub.h"

MidiHub::MidiHub(void (*callback_)(unsigned int)) : callback(callback_) {}

void MidiHub::start() {}

void MidiHub::stop() { restart = connected = 0; }

void MidiHub::send_midi(unsigned int) {}

void MidiHub::send_sysex(unsigned char*, unsigned int) {}

void midi_callback(unsigned int) {}

OSStatus MIDIEventHandler(EventHandlerCallRef, EventRef, void*) { return noErr; }
