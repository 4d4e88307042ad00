#pragma once
// A single-producer, single-consumer ring of MIDI events, each kept with its
// length and time. An event is published whole, so the reader never sees a
// length without its bytes. Nothing allocates or blocks once the ring
// exists: either side may be JACK's real-time thread.
#include "coremidi/MIDIServices.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class MidiEventRing {
public:
    static constexpr size_t kMaxEvent = 0xFFFF;

    struct Event {
        size_t length = 0;
        uint64_t time = 0; // the writer's: the MIDI server keeps host nanoseconds, 0 for "at once"
    };

    // Holds at least bytes of events and their headers.
    explicit MidiEventRing(size_t bytes);
    MidiEventRing(const MidiEventRing&) = delete;
    MidiEventRing& operator=(const MidiEventRing&) = delete;

    // Writer: false, and nothing written, when the event does not fit.
    bool write(const uint8_t* data, size_t length, uint64_t time = 0);
    // Each message of the packets as an event of its own, as JACK carries
    // them; false when any did not fit.
    bool writePackets(const MIDIPacketList* packetList);

    // Reader: the event at the head; false when the ring is empty.
    bool peek(Event& event) const;
    // Bytes [offset, offset + n) of the head event into out.
    void copy(size_t offset, uint8_t* out, size_t n) const;
    // Drops the head event.
    void pop();
    void skip() { pop(); }
    // Length of the head event, 0 when the ring is empty.
    size_t peekLength() const;
    // Moves the head event into out, which holds peekLength() bytes.
    void read(uint8_t* out);

    // Empties the ring; only while neither side uses it.
    void clear();

    // From JACK's real-time callback, with the buffer of a MIDI port in this
    // cycle: the waiting events go out at its start, as many as fit; one
    // larger than any cycle can carry is dropped, lest it block the ring.
    void drainInto(void* portBuffer);
    // Every event of the buffer comes in; true when any did.
    bool fillFrom(void* portBuffer);

private:
    static constexpr size_t kHeaderSize = sizeof(uint32_t) + sizeof(uint64_t);

    void put(size_t at, const void* data, size_t n);
    void get(size_t at, void* out, size_t n) const;

    const size_t size_; // a power of two
    const std::unique_ptr<uint8_t[]> bytes_;
    // Free-running positions; each side writes only its own.
    std::atomic<size_t> readPosition_{0};
    std::atomic<size_t> writePosition_{0};
};
