#pragma once
// A single-producer, single-consumer ring of MIDI events, each kept as its
// length and bytes, safe on JACK's real-time thread: nothing allocates or
// blocks once the ring exists.
#include "coremidi/MIDIServices.h"

#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>

class MidiEventRing {
public:
    explicit MidiEventRing(size_t bytes);
    ~MidiEventRing();
    MidiEventRing(const MidiEventRing&) = delete;
    MidiEventRing& operator=(const MidiEventRing&) = delete;

    // False, and nothing written, when the event does not fit.
    bool write(const uint8_t* data, size_t length);
    // Each message of the packets as an event of its own, as JACK carries
    // them; false when any did not fit.
    bool writePackets(const MIDIPacketList* packetList);
    // Length of the event at the head, 0 when the ring is empty.
    size_t peekLength() const;
    // Moves the event at the head into out, which holds peekLength() bytes.
    void read(uint8_t* out);
    void skip();

    // From JACK's real-time callback, with the buffer of a MIDI port in this
    // cycle: the waiting events go out at its start, as many as fit; one
    // larger than any cycle can carry is dropped, lest it block the ring.
    void drainInto(void* portBuffer);
    // Every event of the buffer comes in; true when any did.
    bool fillFrom(void* portBuffer);

    static constexpr size_t kMaxEvent = 0xFFFF;

private:
    jack_ringbuffer_t* ring_;
};
