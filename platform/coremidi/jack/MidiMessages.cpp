#include "coremidi/jack/MidiMessages.h"

namespace {

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;

bool isStatus(uint8_t b) { return b >= 0x80; }
bool isRealTime(uint8_t b) { return b >= 0xF8; }

} // namespace

int midiDataBytes(uint8_t status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2;
    switch (status) {
    case kSysexStart:
        return -1;
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

size_t midiMessageLength(const uint8_t* data, size_t length) { return MidiMessageSplitter().next(data, length).length; }

// A real-time byte may fall inside system exclusive: it ends the run and goes
// on its own, and the message goes on after it.
MidiMessageSplitter::Piece MidiMessageSplitter::sysexRun(const uint8_t* data, size_t length, size_t from)
{
    size_t end = from;
    while (end < length && !isStatus(data[end]))
        ++end;
    if (end < length && data[end] == kSysexEnd) {
        inSysex_ = false;
        return {end + 1, true};
    }
    // Any other status byte but a real-time one abandons the message.
    inSysex_ = end == length || isRealTime(data[end]);
    return {end, true};
}

MidiMessageSplitter::Piece MidiMessageSplitter::next(const uint8_t* data, size_t length)
{
    if (length == 0)
        return {};
    const uint8_t first = data[0];
    if (isRealTime(first))
        return {1, true};
    if (inSysex_ && (!isStatus(first) || first == kSysexEnd))
        return sysexRun(data, length, first == kSysexEnd ? 0 : 1);
    inSysex_ = false;
    if (!isStatus(first)) {
        size_t end = 1;
        while (end < length && !isStatus(data[end]))
            ++end;
        return {end, false};
    }
    const int needed = midiDataBytes(first);
    if (needed < 0)
        return sysexRun(data, length, 1);
    size_t end = 1;
    while (end < length && end <= size_t(needed) && !isStatus(data[end]))
        ++end;
    return {end, true};
}
