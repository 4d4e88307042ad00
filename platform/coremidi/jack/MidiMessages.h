#pragma once
// JACK carries one MIDI message per event, while a packet may hold several,
// and a long system-exclusive message comes in several packets: the first
// begins with F0, the last ends with F7, those between are data only.
#include <cstddef>
#include <cstdint>

// Data bytes a status byte takes; -1 for system exclusive, which runs to F7.
int midiDataBytes(uint8_t status);

// Bytes of the message that starts at data: a status byte and its data, a
// whole system-exclusive run, one real-time byte; stray data bytes run up to
// the next status byte. Never more than length; 0 only for length 0.
size_t midiMessageLength(const uint8_t* data, size_t length);

// The same, along packets that carry a system-exclusive message in pieces.
class MidiMessageSplitter {
public:
    struct Piece {
        size_t length = 0;    // bytes taken from the front; 0 only for no bytes
        bool message = false; // false: data bytes that belong to no message
    };

    // The piece at the front of data: a status byte and its data, a real-time
    // byte, or a run of system exclusive, up to its F7 or, when the packet
    // ends first, to the end (the next packet then goes on with it).
    Piece next(const uint8_t* data, size_t length);

private:
    Piece sysexRun(const uint8_t* data, size_t length, size_t from);

    bool inSysex_ = false;
};
