#pragma once
// JACK carries one MIDI message per event, while a packet may hold several.
#include <cstddef>
#include <cstdint>

// Data bytes a status byte takes; -1 for system exclusive, which runs to F7.
int midiDataBytes(uint8_t status);

// Bytes of the message that starts at data: a status byte and its data, a
// whole system-exclusive run, one real-time byte; stray data bytes run up to
// the next status byte. Never more than length; 0 only for length 0.
size_t midiMessageLength(const uint8_t* data, size_t length);
