#pragma once
// A single-producer, single-consumer ring of MIDI events, each kept as its
// length and bytes, safe on JACK's real-time thread: nothing allocates or
// blocks once the ring exists.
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
    // Length of the event at the head, 0 when the ring is empty.
    size_t peekLength() const;
    // Moves the event at the head into out, which holds peekLength() bytes.
    void read(uint8_t* out);
    void skip();

    static constexpr size_t kMaxEvent = 0xFFFF;

private:
    jack_ringbuffer_t* ring_;
};
