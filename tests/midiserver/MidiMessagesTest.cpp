/*
 * Checks how packets of MIDI bytes are cut into one piece per message. Each case feeds its packets
 * through a single splitter and compares the pieces with those in a table. A sysex may go on over
 * several packets, and each part of it comes out as a piece of its own.
 */
#include "coremidi/jack/MidiMessages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Pieces of the packets in order; those that are no message marked by a
// leading 0x00 entry.
std::vector<Bytes> split(const std::vector<Bytes>& packets)
{
    // One splitter for all packets, since whether 03 04 is part of a message or stray data depends
    // on an F0 in an earlier packet.
    MidiMessageSplitter splitter;
    std::vector<Bytes> pieces;
    for (const Bytes& packet : packets)
        for (size_t at = 0; at < packet.size();) {
            const MidiMessageSplitter::Piece piece = splitter.next(packet.data() + at, packet.size() - at);
            Bytes bytes(packet.begin() + long(at), packet.begin() + long(at + piece.length));
            if (!piece.message)
                bytes.insert(bytes.begin(), 0x00);
            pieces.push_back(bytes);
            // next says how much it used, so the rest of the packet is offered again from there.
            at += piece.length;
        }
    return pieces;
}

struct SplitCase {
    std::string name;
    std::vector<Bytes> packets;
    std::vector<Bytes> pieces;
};

// The name, not the case's bytes, in test names and messages.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class MessageSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MessageSplit, OneEventPerMessage) { EXPECT_EQ(split(GetParam().packets), GetParam().pieces); }

// A real-time byte cuts a sysex without ending it: 02 F8 03 F7 gives 02, F8 and 03 F7, all of them
// messages. The status 90 does end it in SysexAbandonedByAStatus, and the 11 after that full note
// is stray, for running status is not applied here.
INSTANTIATE_TEST_SUITE_P(
    Packets, MessageSplit,
    ::testing::Values(
        SplitCase{"TwoNotes", {{0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00}}, {{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}}},
        SplitCase{"OneDataByteAndRealTime", {{0xC5, 0x10, 0xD0, 0x22, 0xF8}}, {{0xC5, 0x10}, {0xD0, 0x22}, {0xF8}}},
        SplitCase{"SysexThenSongPosition",
                  {{0xF0, 0x01, 0x02, 0xF7, 0xF2, 0x01, 0x02}},
                  {{0xF0, 0x01, 0x02, 0xF7}, {0xF2, 0x01, 0x02}}},
        SplitCase{"SysexAcrossPackets",
                  {{0xF0, 0x01, 0x02}, {0x03, 0x04}, {0x05, 0xF7, 0x90, 0x3C, 0x40}},
                  {{0xF0, 0x01, 0x02}, {0x03, 0x04}, {0x05, 0xF7}, {0x90, 0x3C, 0x40}}},
        SplitCase{"RealTimeBetweenSysexPieces",
                  {{0xF0, 0x01}, {0xF8}, {0x02, 0xF8, 0x03, 0xF7}},
                  {{0xF0, 0x01}, {0xF8}, {0x02}, {0xF8}, {0x03, 0xF7}}},
        SplitCase{"EndOfSysexAlone", {{0xF0, 0x01}, {0xF7}}, {{0xF0, 0x01}, {0xF7}}},
        SplitCase{"SysexAbandonedByAStatus",
                  {{0xF0, 0x01}, {0x90, 0x3C, 0x40, 0x11}},
                  {{0xF0, 0x01}, {0x90, 0x3C, 0x40}, {0x00, 0x11}}},
        SplitCase{"DataOutsideAnyMessage", {{0x11, 0x22, 0xF6}}, {{0x00, 0x11, 0x22}, {0xF6}}},
        SplitCase{"CutShort", {{0x90, 0x3C}}, {{0x90, 0x3C}}},
        SplitCase{"SystemCommon", {{0xF1, 0x05, 0xF6, 0xF3, 0x01}}, {{0xF1, 0x05}, {0xF6}, {0xF3, 0x01}}}),
    [](const auto& info) { return info.param.name; });

TEST(MessageSplit, EmptyIsNothing) { EXPECT_EQ(MidiMessageSplitter().next(nullptr, 0).length, 0u); }

} // namespace
