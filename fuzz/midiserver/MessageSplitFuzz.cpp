// Any bytes, in packets as a driver delivers them: the splitter takes every
// byte exactly once in pieces that end where a message can, and the ring
// gives back each piece as it was written.
#include "coremidi/jack/MidiEventRing.h"
#include "coremidi/jack/MidiMessages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the packet length.
    const size_t packet = 1 + data[0] % 64;
    MidiMessageSplitter splitter;
    MidiEventRing ring(1 << 12);
    std::vector<uint8_t> out;
    for (size_t at = 1; at < size; at += packet) {
        const size_t end = std::min(size, at + packet);
        for (size_t from = at; from < end;) {
            const MidiMessageSplitter::Piece piece = splitter.next(data + from, end - from);
            check(piece.length >= 1 && piece.length <= end - from);
            // A piece holds one status byte at most, at its front or as its F7.
            for (size_t i = 1; i < piece.length; ++i)
                check(data[from + i] < 0x80 || (i + 1 == piece.length && data[from + i] == 0xF7));
            check(ring.write(data + from, piece.length, from));
            MidiEventRing::Event event;
            check(ring.peek(event) && event.length == piece.length && event.time == from);
            out.resize(event.length);
            ring.read(out.data());
            check(std::equal(out.begin(), out.end(), data + from));
            from += piece.length;
        }
    }
    check(ring.peekLength() == 0);
    return 0;
}
