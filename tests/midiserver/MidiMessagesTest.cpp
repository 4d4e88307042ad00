#include "coremidi/jack/MidiMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> split(const Bytes& packet)
{
    std::vector<Bytes> messages;
    for (size_t at = 0; at < packet.size();) {
        const size_t length = midiMessageLength(packet.data() + at, packet.size() - at);
        messages.emplace_back(packet.begin() + long(at), packet.begin() + long(at + length));
        at += length;
    }
    return messages;
}

struct SplitCase {
    Bytes packet;
    std::vector<Bytes> messages;
};

class MessageSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MessageSplit, OneEventPerMessage) { EXPECT_EQ(split(GetParam().packet), GetParam().messages); }

INSTANTIATE_TEST_SUITE_P(
    Packets, MessageSplit,
    ::testing::Values(SplitCase{{0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00}, {{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}}},
                      SplitCase{{0xC5, 0x10, 0xD0, 0x22, 0xF8}, {{0xC5, 0x10}, {0xD0, 0x22}, {0xF8}}},
                      SplitCase{{0xF0, 0x01, 0x02, 0xF7, 0xF2, 0x01, 0x02}, {{0xF0, 0x01, 0x02, 0xF7}, {0xF2, 0x01, 0x02}}},
                      SplitCase{{0x11, 0x22, 0xF7}, {{0x11, 0x22}, {0xF7}}}, // the tail of a long sysex
                      SplitCase{{0xF0, 0x01, 0x02}, {{0xF0, 0x01, 0x02}}},   // its head
                      SplitCase{{0x90, 0x3C}, {{0x90, 0x3C}}},               // cut short
                      SplitCase{{0xF1, 0x05, 0xF6, 0xF3, 0x01}, {{0xF1, 0x05}, {0xF6}, {0xF3, 0x01}}}));

TEST(MessageSplit, EmptyIsNothing) { EXPECT_EQ(midiMessageLength(nullptr, 0), 0u); }

} // namespace
