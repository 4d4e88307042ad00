/*
 * Feeds byte streams to MidiStreamParser and compares the messages it hands back with the expected
 * ones. Each table row goes through parse(), which runs one parser over a list of events, so a row
 * can check both what one event holds and what carries over into the next. A system exclusive
 * longer than one piece has its own test, which checks the size limit, the total and the two end
 * bytes rather than the exact cuts.
 */
#include "coremidi/jack/MidiStreamParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The messages that a stream cut into these events makes.
std::vector<Bytes> parse(const std::vector<Bytes>& events)
{
    // One parser serves all the events, so a half message outlives the event boundary: {0x90,
    // 0x2C} and then {0x7F} give a single three-byte message.
    MidiStreamParser parser;
    std::vector<Bytes> messages;
    // feed() gives zero until a byte completes something to hand out, then its length. The bytes
    // are copied before the next feed(), so the result does not depend on how long message() stays
    // valid.
    for (const Bytes& event : events)
        for (uint8_t byte : event)
            if (size_t length = parser.feed(byte))
                messages.emplace_back(parser.message(), parser.message() + length);
    return messages;
}

struct StreamCase {
    const char* what;
    std::vector<Bytes> events;
    std::vector<Bytes> messages;
};

// The name, not the case's bytes, in test names and messages.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class StreamParse : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamParse, WholeMessages) { EXPECT_EQ(parse(GetParam().events), GetParam().messages) << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamParse,
    ::testing::Values(
        StreamCase{"one message per event", {{0x90, 0x2C, 0x7F}, {0xE0, 0x40, 0x5A}}, {{0x90, 0x2C, 0x7F}, {0xE0, 0x40, 0x5A}}},
        StreamCase{"several in one event", {{0x90, 0x2C, 0x7F, 0x80, 0x2C, 0x00}}, {{0x90, 0x2C, 0x7F}, {0x80, 0x2C, 0x00}}},
        StreamCase{"running status", {{0xB0, 0x10, 0x01, 0x11, 0x41}, {0x12, 0x05}},
                   {{0xB0, 0x10, 0x01}, {0xB0, 0x11, 0x41}, {0xB0, 0x12, 0x05}}},
        StreamCase{"half a message waits for its rest", {{0x90, 0x2C}, {0x7F}}, {{0x90, 0x2C, 0x7F}}},
        StreamCase{"real time inside a message", {{0x90, 0xF8, 0x2C, 0xFE, 0x7F}}, {{0xF8}, {0xFE}, {0x90, 0x2C, 0x7F}}},
        StreamCase{"two-byte messages", {{0xC3, 0x05, 0x06, 0xD0, 0x22}}, {{0xC3, 0x05}, {0xC3, 0x06}, {0xD0, 0x22}}},
        StreamCase{"stray data before any status", {{0x2C, 0x7F, 0x90, 0x01, 0x02}}, {{0x90, 0x01, 0x02}}},
        StreamCase{"a status cuts a message short", {{0x90, 0x2C, 0xB0, 0x07, 0x7F}}, {{0xB0, 0x07, 0x7F}}},
        StreamCase{"system exclusive across events", {{0xF0, 0x00, 0x00}, {0x66, 0xF7}}, {{0xF0, 0x00, 0x00, 0x66, 0xF7}}},
        StreamCase{"system exclusive ends running status", {{0x90, 0x01, 0x02, 0xF0, 0x01, 0xF7, 0x03, 0x04}},
                   {{0x90, 0x01, 0x02}, {0xF0, 0x01, 0xF7}}},
        StreamCase{"unterminated system exclusive is dropped", {{0xF0, 0x01, 0x02, 0x90, 0x01, 0x02}}, {{0x90, 0x01, 0x02}}},
        StreamCase{"a lone F7 is nothing", {{0xF7, 0x90, 0x01, 0x02}}, {{0x90, 0x01, 0x02}}},
        StreamCase{"system common", {{0xF1, 0x05, 0xF6, 0xF2, 0x01, 0x02, 0x03}}, {{0xF1, 0x05}, {0xF6}, {0xF2, 0x01, 0x02}}},
        StreamCase{"undefined statuses", {{0xF4, 0x01, 0xF5, 0x02, 0xFD, 0x90, 0x01, 0x02}}, {{0xFD}, {0x90, 0x01, 0x02}}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // two descriptions that differ only in punctuation would collide.
        std::string name = info.param.what;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(StreamParse, LongSystemExclusiveComesInPieces)
{
    // 602 bytes in all; three pieces can hold them only if kMaxSysexPiece is at least 201.
    Bytes sysex{0xF0};
    sysex.insert(sysex.end(), 600, 0x11);
    sysex.push_back(0xF7);
    const std::vector<Bytes> pieces = parse({sysex});
    // Must stop the test on failure, because front() and back() below are undefined on an empty
    // vector.
    ASSERT_EQ(pieces.size(), 3u);
    size_t total = 0;
    for (const Bytes& piece : pieces) {
        EXPECT_LE(piece.size(), MidiStreamParser::kMaxSysexPiece);
        total += piece.size();
    }
    EXPECT_EQ(total, sysex.size());
    EXPECT_EQ(pieces.front().front(), 0xF0);
    EXPECT_EQ(pieces.back().back(), 0xF7);
}

} // namespace
