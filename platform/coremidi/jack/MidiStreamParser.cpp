/*
 * Sorts each byte by its value, real-time first, then F7, other status bytes and data, and gathers
 * messages in members that last between calls. A finished message or piece is handed out through
 * complete, which sets what message() returns.
 */
#include "coremidi/jack/MidiStreamParser.h"

#include "coremidi/jack/MidiMessages.h"

size_t MidiStreamParser::complete(const uint8_t* data, size_t length)
{
    last_ = data;
    return length;
}

size_t MidiStreamParser::feed(uint8_t byte)
{
    // Kept in a byte of its own, so a message being gathered is untouched: 90 3C F8 40 gives F8,
    // then 90 3C 40.
    if (byte >= 0xF8) {
        realTime_ = byte;
        return complete(&realTime_, 1);
    }
    if (byte == 0xF7) {
        running_ = 0;
        have_ = 0;
        if (!sysex_)
            return 0;
        sysex_ = false;
        sysexData_[sysexLength_++] = byte;
        return complete(sysexData_, sysexLength_);
    }
    if (byte >= 0x80) {
        // Any other status ends a system-exclusive message that lacks its F7;
        // what was gathered of it is dropped.
        sysex_ = false;
        have_ = 0;
        running_ = byte < 0xF0 ? byte : 0;
        const int data = midiDataBytes(byte);
        if (data < 0) {
            sysex_ = true;
            sysexData_[0] = byte;
            sysexLength_ = 1;
            return 0;
        }
        if (byte == 0xF4 || byte == 0xF5)
            return 0;
        message_[0] = byte;
        if (data == 0)
            return complete(message_, 1);
        have_ = 1;
        needed_ = 1 + size_t(data);
        return 0;
    }
    if (sysex_) {
        sysexData_[sysexLength_++] = byte;
        // Room is kept for the F7.
        if (sysexLength_ < kMaxSysexPiece - 1)
            return 0;
        // F0 and 254 data bytes go out as a piece of 255. sysex_ stays set, so an F7 right after
        // it goes out alone.
        const size_t length = sysexLength_;
        sysexLength_ = 0;
        return complete(sysexData_, length);
    }
    if (have_ == 0) {
        if (running_ == 0)
            return 0;
        message_[0] = running_;
        have_ = 1;
        needed_ = 1 + size_t(midiDataBytes(running_));
    }
    message_[have_++] = byte;
    if (have_ < needed_)
        return 0;
    have_ = 0;
    return complete(message_, needed_);
}
