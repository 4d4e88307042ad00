#pragma once
// The mixer's CoreMIDI client for the control surface: one source and one
// destination chosen by their stored names, repeats of the same value
// suppressed, the surface's LCD text, and received messages handed to the
// main thread as Carbon events.
#include "carbon/Carbon.h"

#include <cstdint>

// The hand-off of a received message word (status | data1 << 8 | data2 << 16).
enum : UInt32 {
    kEventClassMidi = 'CMID',
    kEventMidiMessage = 'KMID',
};
enum : EventParamName { kEventParamMidiMessage = 'PMID' };

constexpr int kLcdQueueCells = 8;
constexpr int kLcdMessageSize = 16;

class MidiHub {
public:
    explicit MidiHub(void (*callback)(unsigned int));

    void start();
    // Safe when never started.
    void stop();
    void send_midi(unsigned int word);
    void send_sysex(unsigned char* data, unsigned int length);

    uint32_t inIndex = UINT32_MAX;
    uint32_t outIndex = UINT32_MAX;
    int32_t connected = 0;
    int32_t restart = 0;
    uint32_t noteCache[128] = {};
    uint32_t bendCache[9] = {};
    uint32_t cc16Cache[8] = {};
    uint32_t cc48Cache[8] = {};
    uint32_t cc7Cache = 0;
    unsigned char lcdQueue[kLcdQueueCells][kLcdMessageSize] = {};
    uint32_t lcdQueueLength[kLcdQueueCells] = {};
    void (*callback)(unsigned int);
};

// On the receive thread: posts the word to the main event queue.
void midi_callback(unsigned int word);
// On the main thread: gives the word to the active card's mixer window.
OSStatus MIDIEventHandler(EventHandlerCallRef, EventRef event, void*);
