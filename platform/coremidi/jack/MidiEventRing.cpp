#include "coremidi/jack/MidiEventRing.h"

#include "coremidi/jack/MidiMessages.h"

#include <jack/midiport.h>

namespace {
using Length = uint32_t;
}

MidiEventRing::MidiEventRing(size_t bytes) : ring_(jack_ringbuffer_create(bytes)) {}

MidiEventRing::~MidiEventRing()
{
    if (ring_)
        jack_ringbuffer_free(ring_);
}

bool MidiEventRing::write(const uint8_t* data, size_t length)
{
    if (!ring_ || length == 0 || length > kMaxEvent || jack_ringbuffer_write_space(ring_) < sizeof(Length) + length)
        return false;
    const Length header = Length(length);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&header), sizeof header);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(data), length);
    return true;
}

bool MidiEventRing::writePackets(const MIDIPacketList* packetList)
{
    bool written = true;
    const MIDIPacket* packet = packetList->packet;
    for (uint32_t i = 0; i < packetList->numPackets; ++i) {
        const Byte* data = packet->data;
        size_t left = packet->length;
        while (left > 0) {
            const size_t length = midiMessageLength(data, left);
            written &= write(data, length);
            data += length;
            left -= length;
        }
        packet = MIDIPacketNext(packet);
    }
    return written;
}

size_t MidiEventRing::peekLength() const
{
    Length header = 0;
    if (!ring_ || jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&header), sizeof header) < sizeof header)
        return 0;
    return header;
}

void MidiEventRing::read(uint8_t* out)
{
    const size_t length = peekLength();
    if (length == 0)
        return;
    jack_ringbuffer_read_advance(ring_, sizeof(Length));
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(out), length);
}

void MidiEventRing::skip()
{
    const size_t length = peekLength();
    if (length > 0)
        jack_ringbuffer_read_advance(ring_, sizeof(Length) + length);
}

void MidiEventRing::drainInto(void* portBuffer)
{
    const size_t capacity = jack_midi_max_event_size(portBuffer);
    while (size_t length = peekLength()) {
        if (length > capacity) {
            skip();
            continue;
        }
        jack_midi_data_t* out = jack_midi_event_reserve(portBuffer, 0, length);
        if (!out)
            return;
        read(out);
    }
}

bool MidiEventRing::fillFrom(void* portBuffer)
{
    bool any = false;
    const uint32_t events = jack_midi_get_event_count(portBuffer);
    for (uint32_t i = 0; i < events; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, portBuffer, i) == 0)
            any |= write(event.buffer, event.size);
    }
    return any;
}
