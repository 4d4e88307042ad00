#pragma once
// The mixer's CoreMIDI client for the control surface: one source and one
// destination chosen by their stored names, repeats of the same value
// suppressed, the surface's LCD text, and received messages handed to the
// main thread as Carbon events.
#include "carbon/Carbon.h"
#include "coremidi/MIDIClient.h"

#include <cstdint>

// The hand-off of a received message word (status | data1 << 8 | data2 << 16).
enum : UInt32 {
    kEventClassMidi = 'CMID',
    kEventMidiMessage = 'KMID',
};
enum : EventParamName { kEventParamMidiMessage = 'PMID' };

constexpr int kLcdQueueCells = 8;
constexpr int kLcdMessageSize = 16;
constexpr unsigned int kNoEndpoint = 0xFFFFFFFF;
// Note On 127 at velocity 90 on channel 16: comes back only through a loop.
constexpr unsigned int kLoopProbe = 0x5A7F9F;

class MidiHub {
public:
    explicit MidiHub(void (*callback)(unsigned int));

    // Creates what is missing, reads the stored port names and connects.
    void start();
    // Disconnects and releases everything; safe when never started.
    void stop();
    // One three-byte message, unless it repeats the cached one.
    void send_midi(unsigned int word);
    void send_sysex(unsigned char* data, unsigned int length);
    // A 7-character cell x 0..7 of LCD row y 0..1; row 1 goes through the
    // queue that the mixer window's timer flushes.
    void printxy(int x, int y, const char* text, bool force);
    // aa/bb at LCD position 50.
    void set_display(int a, int b);
    void ObjectAdded(const MIDIObjectAddRemoveNotification* notification);
    void ObjectRemoved(const MIDIObjectAddRemoveNotification* notification);

    uint32_t inIndex = kNoEndpoint;
    uint32_t outIndex = kNoEndpoint;
    int32_t connected = 0;
    int32_t restart = 0;
    MIDIClientRef client = 0;
    MIDIPortRef inPort = 0;
    MIDIPortRef outPort = 0;
    MIDIEndpointRef source = 0;
    MIDIEndpointRef destination = 0;
    uint32_t noteCache[128] = {};
    uint32_t bendCache[9] = {};
    uint32_t cc16Cache[8] = {};
    uint32_t cc48Cache[8] = {};
    uint32_t cc7Cache = 0;
    unsigned char lcdQueue[kLcdQueueCells][kLcdMessageSize] = {};
    uint32_t lcdQueueLength[kLcdQueueCells] = {};
    void (*callback)(unsigned int);
};

// The client's notifications, on the main thread's run loop.
void notifyProc(const MIDINotification* notification, void* hub);
// The input port's read procedure, on the CoreMIDI receive thread: each short
// message as a word to callback.
void MidiInProc(const MIDIPacketList* list, void* callback, void*);
// True when the first 6 bytes of both are equal.
bool equal(const unsigned char* a, const unsigned char* b);
MIDITimeStamp getTimeStamp();
// On the receive thread: posts the word to the main event queue.
void midi_callback(unsigned int word);
// On the main thread: gives the word to the active card's mixer window.
OSStatus MIDIEventHandler(EventHandlerCallRef, EventRef event, void*);

// "model name" of source (input) or destination index, at most 127
// characters into name (128 bytes); "" when there is none.
void GetMidiName(bool input, char* name, int index);
// Index of the source or destination whose name is stored, -1 for none.
int GetMidiId(bool input);
// Fills and selects the Preferences pop-up of sources (input) or of
// destinations and "NONE".
void UpdateMidiMenu(bool input);
