/*
 * Feeds raw MIDI byte streams to the port's parser and compares the packets that come out with the
 * expected ones. parseBlock drives a port through one input block, and ReceivedPackets gathers
 * what is delivered, with source and time stamp. The table runs short streams through both ways of
 * feeding; the single tests after it cover long sysex, messages that cross blocks, a full list, a
 * port with no source and the sysex buffer by itself. Parser state outlives a block, so no two
 * tests share a port.
 */
#include "mididriver/TidewellDSPMIDIPort.h"
#include "ReceivedPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

using Bytes = std::vector<Byte>;
constexpr MIDIEndpointRef kSource = 0x4242;

struct ParserCase {
    const char* name;
    Bytes input;
    // The nesting matters: {{0xF1, 0x05}} is one packet of two bytes, {{0xF1}, {0x05}} would be
    // two packets, and {} means that nothing may arrive.
    std::vector<Bytes> delivered; // packets in the order the server gets them
};

// Names the case in test names and messages.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

// How a block's bytes reach the parser: one by one, or as the input thread
// hands them over, in records of up to 128 bytes.
enum class Feed { ByteByByte, InRecords };

// One block: the list is started, the bytes parsed, the list sent.
void parseBlock(TidewellDSPMIDIPort& port, const Bytes& input, MIDITimeStamp time = 1000,
                Feed feed = Feed::InRecords)
{
    // The list is started anew for each block, but a half-read message stays in the port, so a
    // later call can complete it.
    port.InitList();
    port.timeStamp = time;
    if (feed == Feed::ByteByByte) {
        for (Byte b : input)
            port.midByteRec(b);
    } else {
        // 70,000 bytes make 546 full records and a last one of 112; min keeps that one from
        // reading past the end. Empty input makes no call at all.
        for (size_t at = 0; at < input.size(); at += 128)
            port.midBytesRec(input.data() + at, uint32_t(std::min<size_t>(128, input.size() - at)));
    }
    port.SendList();
}

class ParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserTable, DeliversThePackets)
{
    // Both feeds must give the same packets. A new port for each keeps running status or an open
    // sysex of the first pass out of the second.
    for (Feed feed : {Feed::ByteByByte, Feed::InRecords}) {
        ReceivedPackets received;
        auto port = std::make_unique<TidewellDSPMIDIPort>();
        port->source = kSource;
        parseBlock(*port, GetParam().input, 1000, feed);
        EXPECT_EQ(received.bytes(), GetParam().delivered) << (feed == Feed::InRecords ? "in records" : "by bytes");
        for (const auto& packet : received.packets()) {
            EXPECT_EQ(packet.source, kSource);
            EXPECT_EQ(packet.timeStamp, 1000u);
        }
    }
}

// Events of one block share a time stamp, so they share a packet.
INSTANTIATE_TEST_SUITE_P(
    Streams, ParserTable,
    ::testing::Values(
        ParserCase{"RunningStatus", {0x90, 0x3C, 0x40, 0x3C, 0x00}, {{0x90, 0x3C, 0x40, 0x90, 0x3C, 0x00}}},
        ParserCase{"RunningStatusOneDataByte", {0xC5, 0x10, 0x11}, {{0xC5, 0x10, 0xC5, 0x11}}},
        ParserCase{"RealTimeInsideMessage", {0x90, 0x3C, 0xF8, 0x40}, {{0xF8, 0x90, 0x3C, 0x40}}},
        ParserCase{"SysexGoesAheadOfShortMessages",
                   {0x90, 0x3C, 0x40, 0xF0, 0x01, 0x02, 0xF7},
                   {{0xF0, 0x01, 0x02, 0xF7}, {0x90, 0x3C, 0x40}}},
        ParserCase{"RealTimeInsideSysex", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, {{0xF0, 0x01, 0x02, 0xF7}, {0xF8}}},
        ParserCase{"SysexInterruptedByChannelStatus", {0xF0, 0x01, 0x90, 0x3C, 0x40}, {{0x90, 0x3C, 0x40}}},
        ParserCase{"SysexInterruptedBySystemCommon", {0xF0, 0x01, 0xF1, 0x05}, {{0xF1, 0x05}}},
        ParserCase{"StrayDataBeforeStatus", {0x3C, 0x40, 0x90, 0x3C, 0x40}, {{0x90, 0x3C, 0x40}}},
        ParserCase{"SongPositionThenStray", {0xF2, 0x01, 0x02, 0x03}, {{0xF2, 0x01, 0x02}}},
        ParserCase{"QuarterFrameThenStray", {0xF1, 0x05, 0x06}, {{0xF1, 0x05}}},
        ParserCase{"OneByteSystemMessages", {0xF4, 0xF5, 0xF6, 0xFF}, {{0xF4, 0xF5, 0xF6, 0xFF}}},
        ParserCase{"NoRunningStatusAcrossSysex",
                   {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7, 0x3C, 0x40},
                   {{0xF0, 0x01, 0xF7}, {0x90, 0x3C, 0x40}}},
        ParserCase{"LoneEndOfSysexEndsRunningStatus", {0x90, 0x3C, 0x40, 0xF7, 0x3C, 0x40}, {{0x90, 0x3C, 0x40}}},
        ParserCase{"StatusReplacesOpenMessage", {0x90, 0x3C, 0xB0, 0x07, 0x64}, {{0xB0, 0x07, 0x64}}},
        ParserCase{"StrayEndOfSysex", {0xF7}, {}}));

TEST(TidewellDSPMIDIPort, LongSysexArrivesInFragmentsOf65535)
{
    // Bytes 0 to 65534 form the first packet and the other 4465 the second: 65535 is the most that
    // a packet's 16-bit length can hold.
    Bytes input(70000, 0x11);
    input.front() = 0xF0;
    input.back() = 0xF7;
    input[65534] = 0x22; // the last byte of the first fragment
    for (Feed feed : {Feed::ByteByByte, Feed::InRecords}) {
        ReceivedPackets received;
        auto port = std::make_unique<TidewellDSPMIDIPort>();
        port->source = kSource;
        parseBlock(*port, input, 1000, feed);
        const auto packets = received.bytes();
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_EQ(packets[0], Bytes(input.begin(), input.begin() + 65535));
        EXPECT_EQ(packets[1], Bytes(input.begin() + 65535, input.end()));
    }
}

TEST(TidewellDSPMIDIPort, MessagesAndSysexSpanBlocksWithEachBlocksTime)
{
    ReceivedPackets received;
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    port->source = kSource;
    // The note opens at 1000 but gets its last byte at 2000; the sysex opens at 2000 and ends at
    // 3000. Each packet carries the time of the block that completed it.
    parseBlock(*port, {0x90, 0x3C}, 1000);
    parseBlock(*port, {0x40, 0xF0, 0x01}, 2000);
    parseBlock(*port, {0x02, 0xF7}, 3000);
    const auto packets = received.packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].bytes, (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_EQ(packets[0].timeStamp, 2000u);
    EXPECT_EQ(packets[1].bytes, (Bytes{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(packets[1].timeStamp, 3000u);
}

TEST(TidewellDSPMIDIPort, AFullListIsDeliveredAndParsingGoesOn)
{
    ReceivedPackets received;
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    port->source = kSource;
    Bytes input;
    // 9000 bytes in one block, more than one list takes. The mask keeps the middle byte below
    // 0x80, since a higher value would be read as a status byte.
    for (int i = 0; i < 3000; ++i)
        input.insert(input.end(), {0x90, Byte(i & 0x7F), 0x40});
    parseBlock(*port, input);
    // Where the packets are cut is left open; joined, they must give back the input with no
    // message lost, repeated or out of order.
    Bytes all;
    for (const auto& packet : received.bytes())
        all.insert(all.end(), packet.begin(), packet.end());
    EXPECT_EQ(all, input);
    EXPECT_GT(received.lists(), 1);
}

TEST(TidewellDSPMIDIPort, WithoutSourceNothingIsDelivered)
{
    ReceivedPackets received;
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    parseBlock(*port, {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7, 0xF8});
    EXPECT_TRUE(received.packets().empty());
    // The parser state moved on all the same.
    EXPECT_EQ(port->runningStatus, 0);
    EXPECT_EQ(port->sysexActive, 0);
}

TEST(TidewellDSPMIDIPort, BufferWriteCollectsAndEmpties)
{
    ReceivedPackets received;
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    port->source = kSource;
    port->midBufferWrite(0xF0);
    port->midBufferWrite(0x01);
    // 0xFF empties the buffer, so the 0x01 must not turn up in the next message. That one goes out
    // on its 0xF7, with no SendList call.
    port->midBufferWrite(0xFF);
    EXPECT_EQ(port->sysexList.length, 0);
    port->midBufferWrite(0xF0);
    port->midBufferWrite(0xF7);
    EXPECT_EQ(received.bytes(), (std::vector<Bytes>{{0xF0, 0xF7}}));
}

} // namespace
