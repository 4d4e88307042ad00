#include "coremidi/jack/MidiMessages.h"

namespace {

bool isStatus(uint8_t b) { return b >= 0x80; }

} // namespace

int midiDataBytes(uint8_t status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2;
    switch (status) {
    case 0xF0:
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

size_t midiMessageLength(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 0;
    size_t end = 1;
    if (!isStatus(data[0])) {
        while (end < length && !isStatus(data[end]))
            ++end;
        return end;
    }
    const int needed = midiDataBytes(data[0]);
    if (needed < 0) {
        while (end < length && data[end] != 0xF7 && !isStatus(data[end]))
            ++end;
        return end < length && data[end] == 0xF7 ? end + 1 : end;
    }
    while (end < length && end <= size_t(needed) && !isStatus(data[end]))
        ++end;
    return end;
}
