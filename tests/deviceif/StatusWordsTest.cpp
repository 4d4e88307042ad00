/*
 * Checks how status, version and control words are decoded into card types, link state and clock
 * rates. Each test passes hand-made words to the free functions of StatusWords.h and compares the
 * results, with no device and no state shared between tests. Where the same bits read differently
 * from card to card, the table pairs the word with a card type.
 */
#include "deviceif/StatusWords.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>

namespace {

// A version word and what is read from it: its upper sixteen bits as a signed revision, and the
// card type that follows from the whole word.
struct VersionCase {
    uint32_t version;
    int32_t revision;
    DeviceType type;
};

// GoogleTest finds this by argument lookup and prints the word in hex instead of the struct's raw
// bytes.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "version 0x" << std::hex << std::uppercase << std::setfill('0') << std::setw(8) << c.version;
}

class CardTypeRule : public ::testing::TestWithParam<VersionCase> {};

// The revision decides first: the rows from 150 up are k4830, those at 100 and 149 are k4810.
// Below 100 the low bits decide: 0x4 gives kZef even with 0x2 also set, 0x2 alone gives
// kQuadrabox, and neither gives kLumaport, as in 0x0063FFF9, whose other bits are ignored.
TEST_P(CardTypeRule, RevisionThenModelBits)
{
    const VersionCase& c = GetParam();
    EXPECT_EQ(revision(c.version), c.revision);
    EXPECT_EQ(deviceTypeFromVersion(c.version), c.type);
}

// The rows with the top bit set need a signed revision: 0xFFFF0004 is -1 and falls in the lowest
// group, while read unsigned it would be 65535 and pass for a k4830.
INSTANTIATE_TEST_SUITE_P(Versions, CardTypeRule,
                         ::testing::Values(VersionCase{0x00960000, 150, k4830},
                                           VersionCase{0x00960006, 150, k4830},
                                           VersionCase{0x7FFF0000, 32767, k4830},
                                           VersionCase{0x00950006, 149, k4810},
                                           VersionCase{0x00640000, 100, k4810},
                                           VersionCase{0x00630006, 99, kZef},
                                           VersionCase{0x00630004, 99, kZef},
                                           VersionCase{0x00630002, 99, kQuadrabox},
                                           VersionCase{0x00630000, 99, kLumaport},
                                           VersionCase{0x0063FFF9, 99, kLumaport},
                                           VersionCase{0x80000000, -32768, kLumaport},
                                           VersionCase{0xFFFF0004, -1, kZef},
                                           VersionCase{0x80000002, -32768, kQuadrabox}));

TEST(CardKinds, BoxAndSelfContained)
{
    for (int32_t type : {0, 1, 4}) {
        EXPECT_TRUE(isBoxCard(type)) << type;
        EXPECT_FALSE(isSelfContainedCard(type)) << type;
    }
    for (int32_t type : {2, 3}) {
        EXPECT_FALSE(isBoxCard(type)) << type;
        EXPECT_TRUE(isSelfContainedCard(type)) << type;
    }
    // The two predicates are not opposites: an unknown type is neither kind.
    EXPECT_FALSE(isBoxCard(5));
    EXPECT_FALSE(isSelfContainedCard(5));
}

TEST(StatusFields, BitPositions)
{
    // The masks are spelled out as numbers because later tests build their words from these same
    // constants, and a bit moved in the header could pass there unnoticed.
    EXPECT_EQ(StatusWord::adat3Lock, 0x2u);
    EXPECT_EQ(StatusWord::adat2Lock, 0x4u);
    EXPECT_EQ(StatusWord::adat1Lock, 0x8u);
    EXPECT_EQ(StatusWord::spdifSync, 0x10u);
    EXPECT_EQ(StatusWord::tcLock, 0x20u);
    EXPECT_EQ(StatusWord::adat3Sync, 0x10000u);
    EXPECT_EQ(StatusWord::adat2Sync, 0x20000u);
    EXPECT_EQ(StatusWord::adat1Sync, 0x40000u);
    EXPECT_EQ(StatusWord::linkError, 0x100000u);
    EXPECT_EQ(StatusWord::linkDown, 0x200000u);
    EXPECT_EQ(StatusWord::spdifNoLock, 0x2000000u);
    EXPECT_EQ(StatusWord::tcSync, 0x8000000u);
    EXPECT_EQ(StatusWord::upperOutputsAbsent, 0x10000000u);
    EXPECT_EQ(StatusWord::boxDisconnected, 0x20000000u);
    EXPECT_EQ(VersionWord::wcLock, 0x8u);
    EXPECT_EQ(VersionWord::wcSync, 0x10u);
    EXPECT_EQ(VersionWord::syncRef, 0x700u);
    EXPECT_EQ(VersionWord::refRate, 0xE0u);
    EXPECT_EQ(ControlWord::ddsMultiplierLock, 0x1u);
    EXPECT_EQ(ControlWord::clockMaster, 0x10u);
    EXPECT_EQ(ControlWord::doubleSpeed, 0x100u);
    EXPECT_EQ(ControlWord::quadSpeed, 0x80000000u);
}

struct LinkCase {
    uint32_t status;
    int32_t type;
    bool linked;
};

// linkDown breaks the link for every type tried. boxDisconnected breaks it too, even for the
// unknown type 7, but k4830 and k4810 ignore it. The last row sets all the other bits to show that
// they have no say.
TEST(StatusFields, BoxLinkRule)
{
    const uint32_t down = StatusWord::linkDown;
    const uint32_t disconnected = StatusWord::boxDisconnected;
    const LinkCase cases[] = {
        {0, kLumaport, true},          {0, k4830, true},
        {disconnected, kZef, false},   {disconnected, kQuadrabox, false},
        {disconnected, kLumaport, false}, {disconnected, 7, false},
        {disconnected, k4830, true},   {disconnected, k4810, true},
        {down, k4830, false},          {down, kLumaport, false},
        {down | disconnected, k4810, false}, {0xFFFFFFFF & ~(down | disconnected), kZef, true},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(boxLinked(c.status, c.type), c.linked) << std::hex << c.status << " type " << c.type;
}

struct SpdifCase {
    uint32_t status;
    int32_t type;
    uint32_t hz;
};

// Places a code in the three-bit field at bits 22 to 24: code 5 becomes 0x1400000.
constexpr uint32_t spdifCode(uint32_t code) { return code << 22; }

TEST(StatusFields, SpdifRates)
{
    // The ADAT 3 lock bit doubles as a quad-speed flag on the k4830 only. There code 1 means 32000
    // without it and 192000 with it, while a kLumaport stays at 32000 either way. Code 7 runs the
    // other way: 128000 without the bit, 0 with it.
    const uint32_t quadBit = StatusWord::adat3Lock;
    const uint32_t noLock = StatusWord::spdifNoLock;
    const SpdifCase cases[] = {
        {spdifCode(0), kLumaport, 0},
        {spdifCode(1), kLumaport, 32000},
        {spdifCode(2), kQuadrabox, 44100},
        {spdifCode(3), kZef, 48000},
        {spdifCode(4), k4810, 64000},
        {spdifCode(5), k4830, 88200},
        {spdifCode(6), kLumaport, 96000},
        {spdifCode(7), kLumaport, 0},
        {spdifCode(7) | quadBit, kLumaport, 0},
        {spdifCode(1) | quadBit, kLumaport, 32000},
        {spdifCode(0) | quadBit, k4810, 0},
        // The 4830's quad-speed rates.
        {spdifCode(1) | quadBit, k4830, 192000},
        {spdifCode(1), k4830, 32000},
        {spdifCode(0) | quadBit, k4830, 176400},
        {spdifCode(0), k4830, 0},
        {spdifCode(7), k4830, 128000},
        {spdifCode(7) | quadBit, k4830, 0},
        {spdifCode(3) | quadBit, k4830, 48000},
        // Not locked: no rate whatever the code says.
        {spdifCode(3) | noLock, kLumaport, 0},
        {spdifCode(1) | quadBit | noLock, k4830, 0},
        {spdifCode(7) | noLock, k4830, 0},
    };
    for (const SpdifCase& c : cases)
        EXPECT_EQ(spdifRateHz(c.status, c.type), c.hz) << std::hex << c.status << " type " << c.type;
    // Every bit outside the field is set, so a missing mask would show up as a larger code.
    EXPECT_EQ(spdifRateCode(spdifCode(5) | ~StatusWord::spdifRate), 5u);
}

TEST(VersionFields, ReferenceRate)
{
    const uint32_t rates[8] = {0, 32000, 44100, 48000, 64000, 88200, 96000, 0};
    // 0xFFFFFF1F sets everything but bits 5 to 7, which take the code: code 2 makes 0xFFFFFF5F and
    // must read 44100.
    for (uint32_t code = 0; code < 8; ++code)
        EXPECT_EQ(refRateHz((code << 5) | 0xFFFFFF1F), rates[code]) << code;
}

struct RateCase {
    uint32_t masked;
    uint32_t hz;
};

TEST(ControlFields, InternalRateTable)
{
    // Bits 0x40 and 0x80 pick the base rate, 0x100 doubles it, and 0x80000000 on top of that
    // doubles it again: 0x80 is 44100, 0x180 is 88200, 0x80000180 is 176400. Quad speed without
    // double speed gives 0, and so do the speed bits without a base rate.
    const RateCase cases[] = {
        {0x40, 32000},        {0x80, 44100},        {0xC0, 48000},        {0x140, 64000},
        {0x180, 88200},       {0x1C0, 96000},       {0x80000140, 128000}, {0x80000180, 176400},
        {0x800001C0, 192000}, {0x0, 0},             {0x100, 0},           {0x80000000, 0},
        {0x80000040, 0},      {0x80000080, 0},      {0x800000C0, 0},      {0x80000100, 0},
    };
    // Bits outside the mask never change the rate.
    const uint32_t others = ~ControlWord::internalRate;
    for (const RateCase& c : cases) {
        EXPECT_EQ(internalRateHz(c.masked), c.hz) << std::hex << c.masked;
        EXPECT_EQ(internalRateHz(c.masked | others), c.hz) << std::hex << c.masked;
    }
}

} // namespace
