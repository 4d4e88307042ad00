/*
 * Checks how StatusTexts turns the card's status, version and control words into thirteen
 * fixed-width texts, each tied to a control id. The order of the texts and the blanking while the
 * link is down have tests of their own, and a table of cases covers the rules for single texts.
 * The helper texts() runs the conversion and returns the result by id, so a case states three
 * words, one id and the text it expects. The last test holds the width of the cells in the FInfo
 * tables.
 */
#include "settings/StatusText.h"

#include "deviceif/StatusWords.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

// Passes 0 as the fifth argument throughout, so the time code reads as zeros whenever it is shown
// at all.
std::map<long, std::string> texts(int32_t type, uint32_t status, uint32_t version, uint32_t control)
{
    StatusText all[kStatusTextCount];
    StatusTexts(type, status, version, control, 0, all);
    std::map<long, std::string> byId;
    for (const StatusText& t : all)
        byId[t.id] = t.text;
    return byId;
}

constexpr uint32_t kLinkDown = StatusWord::linkDown;
constexpr uint32_t kRef48 = 0x60;
// The code takes bits 22 to 24, so 7 gives 0x1C00000 and stays just below 0x2000000, the bit that
// marks this input as unlocked.
constexpr uint32_t spdifCode(uint32_t code) { return code << 22; }

TEST(StatusTexts, DrawOrder)
{
    StatusText all[kStatusTextCount];
    StatusTexts(0, 0, 0, 0, 0, all);
    const long order[kStatusTextCount] = {114, 115, 116, 117, 118, 119, 112, 120, 110, 121, 113, 111, 122};
    for (int i = 0; i < kStatusTextCount; ++i)
        EXPECT_EQ(all[i].id, order[i]);
}

TEST(StatusTexts, LinkDownBlanksAllButTimeCodeAndLink)
{
    // Runs once with no other bit and once with all but the error bit, so that neither lock, rate
    // nor sync bits can bring a text back while the link is down.
    for (uint32_t extra : {0u, 0xFFFFFFFFu & ~(StatusWord::linkError)}) {
        const auto t = texts(0, kLinkDown | extra, 0xFFFF, 0xFFFFFFFF);
        for (long id : {114, 115, 116, 117, 118, 119})
            EXPECT_EQ(t.at(id), "       ") << id;
        EXPECT_EQ(t.at(112), "      ");
        EXPECT_EQ(t.at(120), "          ");
        for (long id : {110, 121, 113})
            EXPECT_EQ(t.at(id), "         ") << id;
        EXPECT_EQ(t.at(111), "      ");
        EXPECT_EQ(t.at(122), "  Detected  ");
    }
    // The error bit changes the link text alone from detected to error; it needs linkDown beside
    // it here.
    EXPECT_EQ(texts(1, kLinkDown | StatusWord::linkError, 0, 0).at(122), "   Error    ");
}

struct TextCase {
    int32_t type;
    // Inputs pair a lock bit with a sync bit, and sync counts only together with lock: 0x40000
    // without 0x8 still reads as no lock. Text 117 is the inverted one, unlocked when 0x2000000 is
    // set. On type 3, bit 0x2 moves the SPDIF codes to the highest rates, so code 1 reads 192 kHz
    // instead of 32 kHz; type 0 ignores it.
    uint32_t status;
    // Bits 0xE0 carry the reference rate and 0x700 its source. With no rate code the source text
    // reads as no lock, and the clock mode as master even when control bit 0x10 is clear.
    uint32_t version;
    // As slave, the current rate is the reference scaled to the speed set here: a 192 kHz
    // reference shows 48 kHz for 0, 96 kHz for 0x100 and 192 kHz for 0x80000000. As master, the
    // rate comes from this word alone, so 0x180 is 44.1 kHz doubled to 88.2 kHz.
    uint32_t control;
    long id;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "type " << c.type << " text " << c.id << std::hex << " status 0x" << c.status << " version 0x" << c.version
        << " control 0x" << c.control;
}

class StatusRule : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusRule, Shows)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(texts(c.type, c.status, c.version, c.control).at(c.id), c.text)
        << std::hex << "status " << c.status << " version " << c.version << " control " << c.control;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StatusRule,
    ::testing::Values(
        // Lock and sync of each input.
        TextCase{0, 0x8 | 0x40000, 0, 0, 114, " Sync  "}, TextCase{0, 0x8, 0, 0, 114, " Lock  "},
        TextCase{0, 0x40000, 0, 0, 114, "No Lock"}, TextCase{0, 0x4 | 0x20000, 0, 0, 115, " Sync  "},
        TextCase{0, 0x2, 0, 0, 116, " Lock  "}, TextCase{0, 0x2000000 | 0x10, 0, 0, 117, "No Lock"},
        TextCase{0, 0x10, 0, 0, 117, " Sync  "}, TextCase{0, 0, 0, 0, 117, " Lock  "},
        TextCase{0, 0, 0x18, 0, 118, " Sync  "}, TextCase{0, 0, 0x8, 0, 118, " Lock  "},
        TextCase{0, 0, 0x10, 0, 118, "No Lock"}, TextCase{0, 0x20 | 0x8000000, 0, 0, 119, " Sync  "},
        TextCase{0, 0x20, 0, 0, 119, " Lock  "},
        // Clock mode.
        TextCase{0, 0, 0, 0, 112, "Master"}, TextCase{0, 0, kRef48, 0x10, 112, "Master"},
        TextCase{0, 0, kRef48, 0, 112, "Slave "},
        // Sync reference.
        TextCase{0, 0, 0x400, 0, 120, " No Lock  "}, TextCase{0, 0, kRef48, 0, 120, "  ADAT1   "},
        TextCase{1, 0, kRef48 | 0x2, 0, 120, "   ADAT   "}, TextCase{3, 0, 0x00960000 | kRef48, 0, 120, "   ADAT   "},
        TextCase{0, 0, kRef48 | 0x100, 0, 120, "  ADAT2   "}, TextCase{0, 0, kRef48 | 0x200, 0, 120, "  ADAT3   "},
        TextCase{0, 0, kRef48 | 0x300, 0, 120, "  SPDIF   "}, TextCase{0, 0, kRef48 | 0x400, 0, 120, "Word Clock"},
        TextCase{0, 0, kRef48 | 0x500, 0, 120, "ADAT Sync "}, TextCase{0, 0, kRef48 | 0x600, 0, 120, " No Lock  "},
        TextCase{0, 0, kRef48 | 0x700, 0, 120, " No Lock  "},
        // SPDIF input rate.
        TextCase{0, spdifCode(1) | 0x2000000, 0, 0, 110, " No Lock "}, TextCase{0, spdifCode(1), 0, 0, 110, " 32 kHz  "},
        TextCase{0, spdifCode(5), 0, 0, 110, " 88.2 kHz"}, TextCase{0, spdifCode(7), 0, 0, 110, " No Lock "},
        TextCase{0, spdifCode(0), 0, 0, 110, " No Lock "}, TextCase{3, spdifCode(1) | 0x2, 0, 0, 110, " 192 kHz "},
        TextCase{3, spdifCode(1), 0, 0, 110, " 32 kHz  "}, TextCase{0, spdifCode(1) | 0x2, 0, 0, 110, " 32 kHz  "},
        TextCase{3, spdifCode(7), 0, 0, 110, " 128 kHz "}, TextCase{3, 0x2, 0, 0, 110, "176.4 kHz"},
        // Reference rate.
        TextCase{0, 0, 0xE0, 0, 121, "  -----  "}, TextCase{0, 0, 0, 0, 121, "  -----  "},
        TextCase{0, 0, 0xA0, 0, 121, " 88.2 kHz"}, TextCase{3, spdifCode(1) | 0x2, 0x300 | 0x60, 0, 121, " 192 kHz "},
        TextCase{3, 0x4, 0x400 | kRef48, 0, 121, " 192 kHz "}, TextCase{3, 0, 0x400 | kRef48, 0, 121, " 48 kHz  "},
        TextCase{2, 0x4, 0x400 | kRef48, 0, 121, " 48 kHz  "}, TextCase{3, 0x4, 0x400 | 0xC0, 0, 121, " 96 kHz  "},
        // Current rate, master and slave.
        TextCase{0, 0, 0, 0xC0, 113, " 48 kHz  "}, TextCase{0, 0, 0, 0x180, 113, " 88.2 kHz"},
        TextCase{3, 0, 0, 0x800001C0, 113, " 192 kHz "}, TextCase{0, 0, 0xE0, 0x10 | 0x80000040, 113, "  -----  "},
        TextCase{3, 0x4, 0x400 | kRef48, 0x100, 113, " 96 kHz  "}, TextCase{3, 0x4, 0x400 | kRef48, 0, 113, " 48 kHz  "},
        TextCase{3, 0x4, 0x400 | kRef48, 0x80000000, 113, " 192 kHz "}, TextCase{0, 0, 0x40, 0x80000000, 113, "176.4 kHz"},
        TextCase{0, 0, 0x80, 0x100, 113, " 64 kHz  "}, TextCase{0, 0, 0xA0, 0, 113, " 44.1 kHz"},
        TextCase{0, 0, 0xA0, 0x80000000, 113, "176.4 kHz"}, TextCase{0, 0, 0xE0, 0x100, 113, "  -----  "},
        // Time code and link.
        TextCase{0, 0x20 | 0x8000000, 0, 0, 111, " 0 :  0 :  0"}, TextCase{0, 0x20, 0, 0, 111, "-- : -- : --"},
        TextCase{0, 0x20000000, 0, 0, 122, "Disconnected"}, TextCase{0, 0, 0, 0, 122, " Connected  "}));

// Padding is part of the text: the slave cell carries a trailing space to reach the six characters
// of the master cell. A new entry has to keep the width of its table.
TEST(StatusTexts, CellWidths)
{
    for (const auto& cell : FInfo0)
        EXPECT_EQ(std::string(cell).size(), 7u);
    for (const auto& cell : FInfo1)
        EXPECT_EQ(std::string(cell).size(), 9u);
    for (const auto& cell : FInfo2)
        EXPECT_EQ(std::string(cell).size(), 10u);
    for (const auto& cell : FInfo3)
        EXPECT_EQ(std::string(cell).size(), 12u);
    for (const auto& cell : FInfo4)
        EXPECT_EQ(std::string(cell).size(), 6u);
}

} // namespace
