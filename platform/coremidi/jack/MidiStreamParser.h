#pragma once
// Turns a MIDI byte stream into whole messages, a byte at a time, carrying
// a message that one JACK event leaves half done on to the next: running
// status is expanded, real-time bytes come out on their own without breaking
// the message around them, a system-exclusive message comes in pieces of at
// most kMaxSysexPiece bytes, and data bytes without a status are dropped.
// Never allocates.
#include <cstddef>
#include <cstdint>

class MidiStreamParser {
public:
    static constexpr size_t kMaxSysexPiece = 256;

    // Length of the message that byte completes, 0 when none; message()
    // holds it until the next call.
    size_t feed(uint8_t byte);
    const uint8_t* message() const { return last_; }

private:
    size_t complete(const uint8_t* data, size_t length);

    uint8_t running_ = 0;     // channel status for running status; 0 none
    uint8_t message_[3] = {}; // the message being gathered
    size_t have_ = 0;         // its bytes so far; 0 none
    size_t needed_ = 0;       // its length when whole
    bool sysex_ = false;
    uint8_t sysexData_[kMaxSysexPiece] = {};
    size_t sysexLength_ = 0;
    uint8_t realTime_ = 0;
    const uint8_t* last_ = nullptr;
};
