/*
 * Keeps MIDI events back to back in a circular byte buffer, each as a length, a time and its
 * bytes. Events enter through write, which writePackets and fillFrom also use, and leave by peek,
 * copy and pop, on which read and drainInto are built. The two positions only grow and are reduced
 * to buffer offsets in put and get; their difference is the number of bytes in use. Each side
 * publishes its position with a release store that the other side loads with acquire.
 */
#include "coremidi/jack/MidiEventRing.h"

#include "coremidi/jack/MidiMessages.h"

#include <jack/midiport.h>

#include <algorithm>
#include <bit>
#include <cstring>

// The power of two lets put and get wrap with a mask. The least request is 2 * (12 + 1) = 26
// bytes, which becomes 32; a request for 1000 becomes 1024.
MidiEventRing::MidiEventRing(size_t bytes)
    : size_(std::bit_ceil(std::max<size_t>(bytes, 2 * (kHeaderSize + 1)))), bytes_(new uint8_t[size_])
{
}

void MidiEventRing::put(size_t at, const void* data, size_t n)
{
    // A block may run over the end of the buffer. With 32 bytes, 12 bytes at position 60 start at
    // offset 28: 4 go there and 8 to the front. Without a wrap the second copy moves nothing.
    const size_t start = at & (size_ - 1);
    const size_t first = std::min(n, size_ - start);
    std::memcpy(bytes_.get() + start, data, first);
    std::memcpy(bytes_.get(), static_cast<const uint8_t*>(data) + first, n - first);
}

void MidiEventRing::get(size_t at, void* out, size_t n) const
{
    const size_t start = at & (size_ - 1);
    const size_t first = std::min(n, size_ - start);
    std::memcpy(out, bytes_.get() + start, first);
    std::memcpy(static_cast<uint8_t*>(out) + first, bytes_.get(), n - first);
}

bool MidiEventRing::write(const uint8_t* data, size_t length, uint64_t time)
{
    const size_t at = writePosition_.load(std::memory_order_relaxed);
    const size_t used = at - readPosition_.load(std::memory_order_acquire);
    // Length 0 is refused because peekLength uses 0 for an empty ring. With 32 bytes of which 15
    // are used, 17 are free, so an event of up to 5 bytes fits beside its header.
    if (length == 0 || length > kMaxEvent || kHeaderSize + length > size_ - used)
        return false;
    const auto stored = uint32_t(length);
    put(at, &stored, sizeof stored);
    put(at + sizeof stored, &time, sizeof time);
    put(at + kHeaderSize, data, length);
    // Header and bytes become visible together.
    writePosition_.store(at + kHeaderSize + length, std::memory_order_release);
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
            // A message that does not fit is skipped and the following ones are still tried. Each
            // length is found without memory of earlier packets, so a closing packet 01 02 F7
            // becomes two events, 01 02 and F7.
            written &= write(data, length);
            data += length;
            left -= length;
        }
        packet = MIDIPacketNext(packet);
    }
    return written;
}

bool MidiEventRing::peek(Event& event) const
{
    const size_t at = readPosition_.load(std::memory_order_relaxed);
    const size_t available = writePosition_.load(std::memory_order_acquire) - at;
    if (available < kHeaderSize)
        return false;
    uint32_t length = 0;
    get(at, &length, sizeof length);
    // The writer publishes whole events only; anything else is no event.
    if (length == 0 || length > kMaxEvent || kHeaderSize + length > available)
        return false;
    event.length = length;
    get(at + sizeof length, &event.time, sizeof event.time);
    return true;
}

void MidiEventRing::copy(size_t offset, uint8_t* out, size_t n) const
{
    Event event;
    if (!peek(event) || offset > event.length || n > event.length - offset)
        return;
    get(readPosition_.load(std::memory_order_relaxed) + kHeaderSize + offset, out, n);
}

void MidiEventRing::pop()
{
    Event event;
    if (!peek(event))
        return;
    const size_t at = readPosition_.load(std::memory_order_relaxed);
    // The release store comes after the reader is done with the bytes; the writer may overwrite
    // them as soon as it sees the new position.
    readPosition_.store(at + kHeaderSize + event.length, std::memory_order_release);
}

size_t MidiEventRing::peekLength() const
{
    Event event;
    return peek(event) ? event.length : 0;
}

void MidiEventRing::read(uint8_t* out)
{
    Event event;
    if (!peek(event))
        return;
    copy(0, out, event.length);
    pop();
}

void MidiEventRing::clear() { readPosition_.store(writePosition_.load()); }

void MidiEventRing::drainInto(void* portBuffer)
{
    // Measured once, before anything is reserved, since JACK reports the space still left.
    // Measured inside the loop, it would make an event that merely has to wait for the next cycle
    // look too large, and it would be dropped.
    const size_t capacity = jack_midi_max_event_size(portBuffer);
    while (size_t length = peekLength()) {
        if (length > capacity) {
            skip();
            continue;
        }
        jack_midi_data_t* out = jack_midi_event_reserve(portBuffer, 0, length);
        // The buffer is full for this cycle; the event has not been popped and is first in line
        // next time.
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
