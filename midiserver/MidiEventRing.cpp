/*
 * Stores each MIDI event in a JACK ring buffer as a four-byte length followed by its bytes;
 * reading peeks at the length first, then steps over it to take or drop the event.
 */
#include "midiserver/MidiEventRing.h"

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
    // Room for header and bytes is checked together, so a refused event leaves no stray header:
    // three bytes need seven free. Length 0 is refused because peekLength() uses it for an empty
    // ring.
    if (!ring_ || length == 0 || length > kMaxEvent || jack_ringbuffer_write_space(ring_) < sizeof(Length) + length)
        return false;
    const Length header = Length(length);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&header), sizeof header);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(data), length);
    return true;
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
