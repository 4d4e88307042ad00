/*
 * Checks a ring that carries MIDI events and their times from a writer to a reader. write takes an
 * event whole or refuses it; read takes the head event out in one go, while copy fetches parts of
 * it and leaves it in place. The expected bytes are computed from a number, so a cut or reordered
 * event shows as a mismatch.
 */
#include "coremidi/jack/MidiEventRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Event n: its length and bytes follow from n, so a reader can check it.
Bytes eventNumber(uint32_t n)
{
    // Lengths run from 1 to 300: event 0 has 1 byte, event 1 has 1 + 7919 % 300 = 120.
    Bytes bytes(1 + (n * 7919u) % 300u);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(n + i * 31u);
    return bytes;
}

Bytes counting(size_t length, uint8_t from)
{
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(from + i);
    return bytes;
}

Bytes readHead(MidiEventRing& ring)
{
    Bytes out(ring.peekLength());
    ring.read(out.data());
    return out;
}

TEST(MidiEventRing, EventsComeOutWholeInOrderAcrossTheWrap)
{
    MidiEventRing ring(256);
    for (uint32_t n = 0; n < 200; ++n) {
        // The changing lengths, up to 90 and 13 bytes, move the place where the ring's end cuts an
        // event.
        const Bytes first = counting(1 + n % 90, uint8_t(n)), second = counting(1 + n % 13, uint8_t(n + 100));
        ASSERT_TRUE(ring.write(first.data(), first.size(), 1000 + n));
        ASSERT_TRUE(ring.write(second.data(), second.size()));
        MidiEventRing::Event event;
        ASSERT_TRUE(ring.peek(event));
        EXPECT_EQ(event.length, first.size());
        EXPECT_EQ(event.time, 1000u + n);
        EXPECT_EQ(readHead(ring), first);
        EXPECT_EQ(readHead(ring), second);
        EXPECT_EQ(ring.peekLength(), 0u);
    }
}

TEST(MidiEventRing, AnEventThatDoesNotFitIsRefusedWhole)
{
    MidiEventRing ring(64);
    const Bytes big(40, 0x11), small(10, 0x22);
    ASSERT_TRUE(ring.write(big.data(), big.size()));
    EXPECT_FALSE(ring.write(big.data(), big.size()));
    EXPECT_EQ(readHead(ring), big);
    EXPECT_EQ(ring.peekLength(), 0u) << "nothing of the refused event is left";
    // Even an empty ring refuses a zero length, so a peekLength of 0 can only mean that there is
    // no event.
    EXPECT_FALSE(ring.write(small.data(), 0));
    EXPECT_FALSE(ring.write(Bytes(MidiEventRing::kMaxEvent + 1).data(), MidiEventRing::kMaxEvent + 1));
}

TEST(MidiEventRing, TheHeadEventIsReadInPieces)
{
    MidiEventRing ring(128);
    const Bytes filler(70, 0x01);
    // Popped again at once: it serves only to move the start of the next event towards the ring's
    // end.
    ASSERT_TRUE(ring.write(filler.data(), filler.size()));
    ring.pop();
    const Bytes event = counting(40, 3); // wraps round the end
    ASSERT_TRUE(ring.write(event.data(), event.size()));
    Bytes pieces(event.size());
    for (size_t at = 0; at < event.size(); at += 7)
        ring.copy(at, pieces.data() + at, std::min<size_t>(7, event.size() - at));
    EXPECT_EQ(pieces, event);
    // Bytes 38 and 39 exist, but the range 38 to 41 is refused whole, not cut to two.
    Bytes untouched(4, 0xAA);
    ring.copy(event.size() - 2, untouched.data(), 4); // beyond the event: nothing copied
    EXPECT_EQ(untouched, Bytes(4, 0xAA));
}

// A writer and a reader on their own threads, on a ring small enough to run
// full and wrap often: every event arrives whole and in order.
TEST(MidiEventRing, AWriterAndAReaderThreadNeverTearAnEvent)
{
    constexpr uint32_t kEvents = 100'000;
    MidiEventRing ring(1024);
    std::thread writer([&] {
        // n moves on only after a successful write, so a full ring delays an event but loses none.
        for (uint32_t n = 0; n < kEvents;) {
            const Bytes event = eventNumber(n);
            if (ring.write(event.data(), event.size(), n))
                ++n;
            else
                std::this_thread::yield();
        }
    });
    // Mismatches are counted, not asserted on the spot: leaving the test before the join would
    // destroy a joinable std::thread and end the process.
    uint32_t torn = 0;
    uint32_t firstTorn = kEvents;
    Bytes event;
    for (uint32_t n = 0; n < kEvents;) {
        MidiEventRing::Event head;
        if (!ring.peek(head)) {
            std::this_thread::yield();
            continue;
        }
        event.resize(head.length);
        ring.read(event.data());
        if (event != eventNumber(n) || head.time != n) {
            ++torn;
            firstTorn = std::min(firstTorn, n);
        }
        ++n;
    }
    writer.join();
    EXPECT_EQ(torn, 0u) << "first torn event: " << firstTorn;
    EXPECT_EQ(ring.peekLength(), 0u);
}

} // namespace
