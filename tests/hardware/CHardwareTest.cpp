/*
 * Runs CHardware against a simulated driver and checks the exact words and register values that
 * reach the cards. ScopedDriver takes a JSON list of cards; its ctl commands change a card, inject
 * failures and return the write log. OpenCard joins the two for the common case of one opened
 * card, and clears the log after opening so that a test sees just its own writes. Much of the
 * behaviour hangs on state kept in CHardware between calls: the failed mark that stops later gain
 * writes, the cache of sent gains, and the count of good link polls.
 */
#include "mixer/core/CHardware.h"

#include "deviceif/StatusWords.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mach/HostClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Builds the JSON of one card, named after its type: type 2 gives the name Card2. The extra text
// goes in just before the closing brace, so it has to bring its own leading comma.
std::string card(int type, const std::string& extra = "")
{
    return R"({"type":)" + std::to_string(type) + R"(,"name":"Card)" + std::to_string(type) + '"' + extra + "}";
}

// One card of the given type, opened by a CHardware, with an empty write log.
class OpenCard {
public:
    explicit OpenCard(int type, const std::string& extra = "")
        : driver("[" + card(type, extra) + "]"), hardware(std::make_unique<CHardware>())
    {
        opened = hardware->OpenDriver(0);
        // Opening writes a register of its own, which would otherwise head each list of expected
        // writes.
        clearLog();
    }
    ~OpenCard() { hardware->DriverClose(); }

    // Reading also empties the log, so a second call returns only what was written since the
    // first.
    json writes() { return driver.ctl({"log", "--card", "0", "--clear"}); }
    void clearLog() { driver.ctl({"log", "--clear"}); }
    json set(const std::string& keyValue) { return driver.ctl({"set", "0", keyValue}); }

    // The order of these members matters. The simulated driver must exist before the CHardware
    // that opens it and must outlive it; members are built in this order and destroyed in reverse.
    tw::testing::ScopedDriver driver;
    std::unique_ptr<CHardware> hardware; // 12 KB of tables: off the stack
    int opened = 0;
};

// A FIFO word carries the cross-point in its upper 16 bits and the gain in the lower ones, so
// cross-point 7 at gain 1000 is 7 * 65536 + 1000.
json fifoWord(uint32_t word) { return json{{"card", 0}, {"kind", "fifo"}, {"word", word}}; }

json registerWrite(uint32_t address, uint32_t value)
{
    return json{{"card", 0}, {"kind", "register"}, {"address", address}, {"value", value}};
}

TEST(GetNumDevs, CountsAtMostThreeCards)
{
    {
        // Each driver lives in a block of its own, so it is gone before the next one with another
        // set of cards starts.
        tw::testing::ScopedDriver driver("[]");
        EXPECT_EQ(GetNumDevs(), 0);
    }
    {
        tw::testing::ScopedDriver driver("[" + card(0) + "," + card(2) + "]");
        EXPECT_EQ(GetNumDevs(), 2);
    }
    {
        tw::testing::ScopedDriver driver("[" + card(0) + "," + card(1) + "," + card(2) + "," + card(3) + "]");
        EXPECT_EQ(GetNumDevs(), 3);
    }
}

TEST(GetNumDevs, RemovedCardIsNotCounted)
{
    tw::testing::ScopedDriver driver("[" + card(0) + "," + card(4) + "]");
    // The remaining card keeps a higher number than the removed one, so a count that stopped at
    // the first gap would give 0.
    driver.ctl({"remove-card", "0"});
    EXPECT_EQ(GetNumDevs(), 1);
}

TEST(OpenDriver, OpensNamesAndTakesTypeFromMeterBlock)
{
    tw::testing::ScopedDriver driver(R"([{"type":0,"name":"Front"},{"type":2,"name":"Rack 4810","rate":96000}])");
    driver.ctl({"log", "--clear"});
    auto hardware = std::make_unique<CHardware>();
    EXPECT_EQ(hardware->failed, 1);
    EXPECT_EQ(hardware->cardType, 1);
    EXPECT_EQ(hardware->statusHigh, 0x30000000u);

    // The result is the number of cards, not the opened card's number. It does not tell whether
    // opening worked: that is in failed, and the tests below get a positive count from calls that
    // failed.
    EXPECT_EQ(hardware->OpenDriver(1), 2);
    EXPECT_EQ(hardware->failed, 0);
    EXPECT_STREQ(hardware->cardName, "Rack 4810");
    EXPECT_EQ(hardware->cardType, k4810);
    EXPECT_EQ(hardware->reportedSpeedMode, kDoubleSpeed);
    EXPECT_EQ(hardware->speedMode, kDoubleSpeed);
    // Opening already counts as one good link poll, which is why a fresh card locks after three
    // more polls.
    EXPECT_EQ(hardware->lockCount, 1);
    EXPECT_EQ(driver.ctl({"log"}), json::array({json{{"card", 1}, {"kind", "register"}, {"address", 64},
                                                     {"value", 0xA00}}}));
    hardware->DriverClose();
}

TEST(OpenDriver, FourthCardIsNeverOpened)
{
    tw::testing::ScopedDriver driver("[" + card(0) + "," + card(1) + "," + card(2) + "," + card(3) + "]");
    auto hardware = std::make_unique<CHardware>();
    EXPECT_EQ(hardware->OpenDriver(3), 3);
    EXPECT_EQ(hardware->failed, 1);
    // The limit is on the card number, so with four cards present number 2 still opens while
    // number 3 does not.
    auto last = std::make_unique<CHardware>();
    EXPECT_EQ(last->OpenDriver(2), 3);
    EXPECT_EQ(last->failed, 0);
    EXPECT_EQ(last->cardType, k4810);
    last->DriverClose();
    hardware->DriverClose();
}

TEST(OpenDriver, MissingCardStaysFailed)
{
    tw::testing::ScopedDriver driver("[" + card(0) + "]");
    auto hardware = std::make_unique<CHardware>();
    EXPECT_EQ(hardware->OpenDriver(1), 1);
    EXPECT_EQ(hardware->failed, 1);
    EXPECT_STREQ(hardware->cardName, "");

    // A card that never opened writes and reads nothing.
    EXPECT_EQ(hardware->WriteVolume2k(0, 32768, 1), 0);
    PEAK_RMS_LEVEL block;
    // The pattern shows that the block is left untouched. That differs from a failed read on an
    // open card, which zeroes it.
    std::memset(&block, 0x5A, sizeof block);
    hardware->ReadLevelMeter(true, true, true, &block);
    EXPECT_EQ(block.cardType, 0x5A5A5A5Au);
    EXPECT_EQ(hardware->BoxLocked(), 0);
    EXPECT_TRUE(driver.ctl({"log"}).empty());
    hardware->DriverClose();
}

struct CacheCase {
    int mode;
    // How many words reach the card when one gain is given twice: mode 0 sends only changes (1),
    // mode 1 sends regardless (2), mode 2 sends nothing (0).
    int writesOfSameValue;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of CacheCase.
void PrintTo(const CacheCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class WriteCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(WriteCache, SameValueTwice)
{
    OpenCard c(kLumaport);
    EXPECT_EQ(c.hardware->WriteVolume2k(7, 1000, GetParam().mode), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(7, 1000, GetParam().mode), 1);
    // The vector holds the same word as often as the case says; for mode 2 it is empty and matches
    // an empty log.
    EXPECT_EQ(c.writes(), json(std::vector<json>(GetParam().writesOfSameValue, fifoWord(7 * 65536 + 1000))));
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteCache,
                         ::testing::Values(CacheCase{0, 1}, CacheCase{1, 2}, CacheCase{2, 0}));

TEST(WriteCacheModes, NoneModeDoesNotCache)
{
    OpenCard c(kLumaport);
    c.hardware->WriteVolume2k(7, 1000, 2);
    EXPECT_EQ(c.hardware->sentCache[7], 0u);
    // Zero is what the cache holds after opening, so it is not sent again.
    EXPECT_EQ(c.hardware->WriteVolume2k(7, 0, 0), 1);
    // The same gain was given in mode 2 above. It goes out now because that call left the cache at
    // 0; had it been cached, this one would be dropped as unchanged.
    c.hardware->WriteVolume2k(7, 1000, 0);
    EXPECT_EQ(c.writes(), json::array({fifoWord(7 * 65536 + 1000)}));
}

TEST(RegisterPairs, Card4810PacksEvenLowOddHigh)
{
    OpenCard c(k4810);
    EXPECT_EQ(c.hardware->WriteVolume2k(676, 0x1111, 0), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(677, 0x2222, 0), 1);
    // One register holds two neighbouring gains, so a write of one must carry the cached value of
    // the other. Cross-points 676 and 677 share register 676 / 2 = 338, and the second write
    // repeats 0x1111 in the low half.
    EXPECT_EQ(c.writes(), json::array({registerWrite(0x400 + 338, 0x00001111), registerWrite(0x400 + 338, 0x22221111)}));
    EXPECT_EQ(c.driver.ctl({"gains", "--card", "0"})["gains"][677], 0x2222);
}

TEST(RegisterPairs, Card4810NegativeGainFillsItsHalfOnly)
{
    OpenCard c(k4810);
    c.hardware->WriteVolume2k(1, 32768, 0);
    c.hardware->WriteVolume2k(0, -32768, 0);
    // As a 32-bit number -32768 is 0xFFFF8000. It has to be cut to 16 bits before the halves are
    // joined, or its sign bits would overwrite the odd gain in the upper half.
    EXPECT_EQ(c.writes(), json::array({registerWrite(0x400, 0x80000000), registerWrite(0x400, 0x80008000)}));
}

TEST(RegisterPairs, LoudestGainSaturatesInItsHalf)
{
    OpenCard c(k4810);
    // Plain cutting to 16 bits would turn 65536 into 0, silence at the loudest setting, so it is
    // bounded to 0xFFFF first. The bound also applies to the half taken from the cache: the write
    // for 677 carries 0xFFFF for 676, although 65536 is cached there.
    c.hardware->WriteVolume2k(676, 65536, 0);
    c.hardware->WriteVolume2k(677, 131071, 0);
    c.hardware->WriteVolume2k(0, 65536, 0);
    c.hardware->WriteVolume2k(1, -32768, 0); // phase-inverted: as it is
    EXPECT_EQ(c.writes(), json::array({registerWrite(0x400 + 338, 0x0000FFFF), registerWrite(0x400 + 338, 0xFFFFFFFF),
                                       registerWrite(0x400, 0x0000FFFF), registerWrite(0x400, 0x8000FFFF)}));
    EXPECT_EQ(c.hardware->sentCache[676], 65536u);
    EXPECT_EQ(c.hardware->sentCache[677], 131071u);
    const json gains = c.driver.ctl({"gains", "--card", "0"})["gains"];
    EXPECT_EQ(gains[676], 65535);
    EXPECT_EQ(gains[677], 65535);

    OpenCard fourThirty(k4830);
    fourThirty.hardware->WriteVolume2k(26, 65536, 0);
    EXPECT_EQ(fourThirty.writes(), json::array({registerWrite(0x400 + 8, 0x0000FFFF)}));
}

TEST(RegisterPairs, Card4810HasNoRegistersForRows26And27)
{
    OpenCard c(k4810);
    // Row 26 starts at 26 * 52 = 1352. Such a gain is cached and reported as written although no
    // register takes it, even in mode 1. Cross-point 1351 is the last with a register: 675, upper
    // half.
    EXPECT_EQ(c.hardware->WriteVolume2k(1352, 5000, 1), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(1455, 5000, 1), 1);
    EXPECT_EQ(c.hardware->sentCache[1352], 5000u);
    EXPECT_EQ(c.hardware->WriteVolume2k(1351, 4000, 0), 1);
    EXPECT_EQ(c.writes(), json::array({registerWrite(0x400 + 675, 4000u << 16)}));
}

struct Map4830Case {
    int index;
    // Counted from register 0x400, two cross-points to a register.
    int registerOffset; // -1: not written
};

TEST(RegisterPairs, Card4830Layout)
{
    // A row takes 16 registers: columns 0 to 15 fill the first 8 and columns 26 to 41 the other 8.
    // Index 78 is row 1, column 26, so 16 + 8 = 24; index 821 is row 15, column 41, so 15 * 16 +
    // 15 = 255. Columns between and after these ranges, and rows from 16 on, have no register.
    const Map4830Case cases[] = {
        {0, 0},           {15, 7},    {16, -1},        {25, -1},          {26, 8},          {27, 8},
        {41, 15},         {42, -1},   {51, -1},        {52, 16},          {52 + 26, 24},    {15 * 52 + 41, 255},
        {16 * 52, -1},    {16 * 52 + 26, -1}, {27 * 52 + 3, -1},
    };
    OpenCard c(k4830);
    int value = 100;
    for (const Map4830Case& m : cases) {
        // Mode 0 drops unchanged gains, so each case needs a value that its cache entry does not
        // hold yet.
        ++value;
        EXPECT_EQ(c.hardware->WriteVolume2k(m.index, value, 0), 1) << m.index;
        EXPECT_EQ(c.hardware->sentCache[m.index], uint32_t(value)) << m.index;
        const json writes = c.writes();
        if (m.registerOffset < 0) {
            EXPECT_TRUE(writes.empty()) << m.index << ": " << writes;
            continue;
        }
        // The partner may hold a gain from an earlier case: index 27 follows 26 and must send
        // both. The expected register is therefore built from the cache, not from this value
        // alone.
        const uint32_t even = c.hardware->sentCache[m.index & ~1] & 0xFFFF;
        const uint32_t odd = c.hardware->sentCache[m.index | 1] & 0xFFFF;
        EXPECT_EQ(writes, json::array({registerWrite(0x400 + m.registerOffset, odd << 16 | even)})) << m.index;
    }
}

TEST(FifoWords, ZefZeroesMissingColumnsButCachesTheGain)
{
    OpenCard c(kZef);
    // Columns 5 to 25 and 46 to 51 are missing, tested at both ends of each range. Their words are
    // still sent, but with gain 0, while the cache keeps the 32768 that was asked for. Columns 4,
    // 26 and 45 are the neighbours that pass unchanged.
    c.hardware->WriteVolume2k(5, 32768, 0);
    c.hardware->WriteVolume2k(52 + 25, 32768, 0);
    c.hardware->WriteVolume2k(46, 32768, 0);
    c.hardware->WriteVolume2k(51, 32768, 0);
    c.hardware->WriteVolume2k(4, 32768, 0);
    c.hardware->WriteVolume2k(26, 32768, 0);
    c.hardware->WriteVolume2k(45, 32768, 0);
    EXPECT_EQ(c.hardware->sentCache[5], 32768u);
    EXPECT_EQ(c.hardware->sentCache[46], 32768u);
    EXPECT_EQ(c.writes(), json::array({fifoWord(0x00050000), fifoWord(77 << 16), fifoWord(46 << 16),
                                       fifoWord(51 << 16), fifoWord(0x00048000), fifoWord(0x001A8000),
                                       fifoWord(0x002D8000)}));
}

TEST(FifoWords, WordIsTheSumOfAddressAndValue)
{
    OpenCard c(kQuadrabox);
    // A negative gain borrows from the address half: 3 * 65536 - 32768 = 0x00028000. Joining the
    // halves by bits would give 0x00038000 instead, the same word as for +32768, and the phase
    // would be lost.
    c.hardware->WriteVolume2k(3, -32768, 0);
    c.hardware->WriteVolume2k(0, -1, 0);
    c.hardware->WriteVolume2k(1455, 32768, 0);
    EXPECT_EQ(c.writes(), json::array({fifoWord(0x00028000), fifoWord(0xFFFFFFFF), fifoWord(1455u * 65536 + 32768)}));
}

// 65536 (+6 dB) and above do not fit the card's 16 bits: the card gets 65535,
// the cache keeps what was given, and the next cross-point is left alone.
TEST(FifoWords, LoudestGainSaturatesWithoutReachingTheNextCrossPoint)
{
    OpenCard c(kQuadrabox);
    EXPECT_EQ(c.hardware->WriteVolume2k(4, 65536, 0), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(1455, 131071, 0), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(6, 65535, 0), 1);
    EXPECT_EQ(c.hardware->WriteVolume2k(4, 65536, 0), 1); // unchanged: not sent again
    // Unbounded, 4 * 65536 + 65536 would come to 0x00050000, a word addressed to cross-point 5.
    // The list has three words for four calls because the repeat of 65536 matches the uncut value
    // in the cache.
    EXPECT_EQ(c.writes(), json::array({fifoWord(0x0004FFFF), fifoWord(1455u * 65536 + 0xFFFF), fifoWord(0x0006FFFF)}));
    EXPECT_EQ(c.hardware->sentCache[4], 65536u);
    EXPECT_EQ(c.hardware->sentCache[1455], 131071u);
    const json gains = c.driver.ctl({"gains", "--card", "0"})["gains"];
    EXPECT_EQ(gains[4], 65535);
    EXPECT_EQ(gains[5], 0);
    EXPECT_EQ(gains[1455], 65535);
}

// Tick waits run on a manual clock so that no test waits through them.
class ManualTicks {
public:
    ManualTicks() { tw::setHostClock(&clock); }
    // The clock is a member of this object, so the global pointer to it must be dropped before the
    // object goes.
    ~ManualTicks() { tw::setHostClock(nullptr); }
    tw::ManualClock clock;
};

TEST(FifoFull, HundredFullRepliesFailTheCard)
{
    OpenCard c(kLumaport);
    c.driver.ctl({"fifo-full", "0", "100"});
    // Set up after the card is opened, so the sleeps counted below are those of the write alone.
    ManualTicks ticks;
    const uint64_t start = ticks.clock.nowNanos();
    EXPECT_EQ(c.hardware->WriteVolume2k(9, 2000, 0), 0);
    EXPECT_EQ(c.hardware->failed, 1);
    EXPECT_EQ(ticks.clock.sleeps(), 100);
    // Each refusal costs one tick of a sixtieth of a second, cut to whole nanoseconds before it is
    // multiplied. A stuck FIFO thus holds the caller for about 1.67 seconds.
    EXPECT_EQ(ticks.clock.nowNanos() - start, 100 * (1'000'000'000ull / 60));
    // All 100 refusals were used up by exactly 100 calls: the next word goes at once.
    EXPECT_EQ(c.hardware->WriteFifo(0x00090000), 1);
    EXPECT_EQ(ticks.clock.sleeps(), 100);
    // A failed card writes no more gains.
    EXPECT_EQ(c.hardware->WriteVolume2k(10, 2000, 1), 0);
    EXPECT_EQ(c.writes(), json::array({fifoWord(0x00090000)}));
}

TEST(FifoFull, WordTakenOnTheLastTry)
{
    OpenCard c(kLumaport);
    c.driver.ctl({"fifo-full", "0", "99"});
    ManualTicks ticks;
    // After 99 refusals and 99 waits the hundredth try succeeds, and the card is not marked as
    // failed.
    EXPECT_EQ(c.hardware->WriteVolume2k(9, 2000, 0), 1);
    EXPECT_EQ(c.hardware->failed, 0);
    EXPECT_EQ(ticks.clock.sleeps(), 99);
    EXPECT_EQ(c.writes(), json::array({fifoWord(9 * 65536 + 2000)}));
}

TEST(FifoFull, FailedCallGivesUpWithoutWaiting)
{
    OpenCard c(kZef);
    c.driver.ctl({"fail", "0", "5"});
    ManualTicks ticks;
    // An error is not the same as a full FIFO: it is not retried, and WriteFifo itself leaves the
    // failed mark alone.
    EXPECT_EQ(c.hardware->WriteFifo(0x12345678), 0);
    EXPECT_EQ(ticks.clock.sleeps(), 0);
    EXPECT_EQ(c.hardware->failed, 0);
}

TEST(RegisterFailure, FailsTheCardForGood)
{
    OpenCard c(k4830);
    c.driver.ctl({"fail", "0", "2"});
    EXPECT_EQ(c.hardware->WriteVolume2k(0, 1234, 0), 0);
    EXPECT_EQ(c.hardware->failed, 1);
    // A new value in mode 1 rules out the cache as the reason for the 0. The failed mark stops
    // record-output writes as well.
    EXPECT_EQ(c.hardware->WriteVolume2k(0, 4321, 1), 0);
    c.hardware->RecordOutput(0, 1);
    EXPECT_TRUE(c.writes().empty());
}

TEST(RecordOutput, FormPerCardType)
{
    for (int type : {kLumaport, kQuadrabox, kZef}) {
        OpenCard c(type);
        c.hardware->RecordOutput(0, 1);
        c.hardware->RecordOutput(25, 0);
        c.hardware->RecordOutput(26, 1);
        // The address half is 0x07E0 plus the channel, so channel 25 gives 0x07F9, and the low
        // half is the switch. Channel 26 is out of range and sends nothing.
        EXPECT_EQ(c.writes(), json::array({fifoWord(0x07E00001), fifoWord(0x07F90000)})) << type;
    }
    {
        OpenCard c(k4830);
        c.hardware->RecordOutput(3, 1);
        c.hardware->RecordOutput(15, 1);
        c.hardware->RecordOutput(16, 1);
        // Here each channel has its own register from 0x70 on, up to channel 15 at 0x7F.
        EXPECT_EQ(c.writes(), json::array({registerWrite(0x73, 1), registerWrite(0x7F, 1)}));
    }
    {
        OpenCard c(k4810);
        c.hardware->RecordOutput(3, 1);
        EXPECT_TRUE(c.writes().empty());
    }
}

TEST(RecordOutput, FailedWriteLeavesTheCardUsable)
{
    OpenCard c(k4830);
    c.driver.ctl({"fail", "0", "2"});
    c.hardware->RecordOutput(3, 1);
    // A gain write that fails in this way gives up the card; a record-output write does not.
    EXPECT_EQ(c.hardware->failed, 0);
}

TEST(BoxLocked, FourthStablePollLocksAndADropStartsAgain)
{
    OpenCard c(kLumaport);
    EXPECT_EQ(c.opened, 1);
    // Opening has already counted one poll, so the link is dropped first to start the count from
    // 0.
    c.set("link=down");
    EXPECT_EQ(c.hardware->BoxLocked(), 0);
    EXPECT_EQ(c.hardware->lockCount, 0);
    c.set("link=up");
    std::vector<int> polls;
    for (int i = 0; i < 5; ++i)
        polls.push_back(c.hardware->BoxLocked());
    // The fourth good poll in a row locks, and the lock then holds. One bad poll sets the count
    // back to 0, so the full run is needed again.
    EXPECT_EQ(polls, (std::vector<int>{0, 0, 0, 1, 1}));
    c.set("link=down");
    EXPECT_EQ(c.hardware->BoxLocked(), 0);
    c.set("link=up");
    EXPECT_EQ(c.hardware->BoxLocked(), 0);
}

TEST(BoxLocked, FailedStatusReadCountsAsNoLink)
{
    OpenCard c(k4810);
    for (int i = 0; i < 4; ++i)
        c.hardware->BoxLocked();
    ASSERT_EQ(c.hardware->BoxLocked(), 1);
    c.driver.ctl({"fail", "0", "3"});
    // The lock is lost at the first status read that fails, without any grace, and has to be built
    // up again from 0.
    EXPECT_EQ(c.hardware->BoxLocked(), 0);
    EXPECT_EQ(c.hardware->lockCount, 0);
}

class DisconnectedBox : public ::testing::TestWithParam<int> {};

TEST_P(DisconnectedBox, BoxCardNeverLocks)
{
    OpenCard c(GetParam(), R"(,"box":"disconnected")");
    // Ten polls are well past the four that lock a connected card, so a slow lock cannot pass for
    // none.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c.hardware->BoxLocked(), 0) << i;
    EXPECT_EQ(c.hardware->statusHigh & StatusWord::boxDisconnected, StatusWord::boxDisconnected);
}

INSTANTIATE_TEST_SUITE_P(Types, DisconnectedBox, ::testing::Values(kLumaport, kQuadrabox, kZef));

// Without a box the link alone counts; bit 29 means other things there.
TEST(BoxLocked, SelfContainedCardLocksWhateverTheBoxSetting)
{
    for (int type : {k4810, k4830}) {
        OpenCard c(type, R"(,"box":"disconnected")");
        int locked = 0;
        // With the poll made on opening, the third one here is the fourth in all.
        for (int i = 0; i < 3; ++i)
            locked = c.hardware->BoxLocked();
        EXPECT_EQ(locked, 1) << type;
    }
}

// On a 4830, bits 28 and 29 say that channels 12..15 are absent: they are
// kept for the layout, and the card still locks.
TEST(BoxLocked, FourThirtyWithAbsentChannelsLocksAndKeepsTheBits)
{
    OpenCard c(k4830);
    c.set("upper-inputs=absent");
    c.set("upper-outputs=absent");
    int locked = 0;
    for (int i = 0; i < 3; ++i)
        locked = c.hardware->BoxLocked();
    EXPECT_EQ(locked, 1);
    // These are the same two bits that statusHigh holds before opening, so this check alone cannot
    // tell a fresh value from the initial one. The check after the next change does: one more poll
    // clears the bit of the inputs that came back.
    EXPECT_EQ(c.hardware->statusHigh, StatusWord::boxDisconnected | StatusWord::upperOutputsAbsent);
    c.set("upper-inputs=present");
    c.hardware->BoxLocked();
    EXPECT_EQ(c.hardware->statusHigh, StatusWord::upperOutputsAbsent);
}

TEST(ReadLevelMeter, BlockIsBigEndianAndCarriesTypeAndSpeed)
{
    OpenCard c(k4830, R"(,"rate":192000)");
    PEAK_RMS_LEVEL block{};
    // A wrong type is planted so that the right one can only come from the read.
    c.hardware->cardType = 9;
    c.hardware->ReadLevelMeter(true, true, true, &block);
    EXPECT_EQ(meterWord(block.cardType), uint32_t(k4830));
    EXPECT_EQ(meterWord(block.speedMode), uint32_t(kQuadSpeed));
    EXPECT_EQ(c.hardware->cardType, k4830);
    EXPECT_EQ(c.hardware->reportedSpeedMode, kQuadSpeed);
}

TEST(ReadLevelMeter, FailedReadZeroesBlockAndKeepsType)
{
    OpenCard c(kZef);
    c.driver.ctl({"fail", "0", "4"});
    PEAK_RMS_LEVEL block;
    std::memset(&block, 0xA5, sizeof block);
    c.hardware->ReadLevelMeter(true, false, true, &block);
    const PEAK_RMS_LEVEL zero{};
    EXPECT_EQ(std::memcmp(&block, &zero, sizeof block), 0);
    // The zeroed block would read as type 0. The type is therefore not taken from a failed read,
    // and the card stays usable.
    EXPECT_EQ(c.hardware->cardType, kZef);
    EXPECT_EQ(c.hardware->failed, 0);
}

TEST(UpdateDS, TakesReportedSpeedUnlessFailed)
{
    OpenCard c(k4810);
    c.set("rate=88200");
    PEAK_RMS_LEVEL block;
    c.hardware->ReadLevelMeter(true, true, true, &block);
    // Reading the meters only notes the new speed. It takes effect when UpdateDS copies it, so
    // until then the old speed stays in use.
    EXPECT_EQ(c.hardware->speedMode, kSingleSpeed);
    c.hardware->UpdateDS();
    EXPECT_EQ(c.hardware->speedMode, kDoubleSpeed);
    // On a failed card the copy is skipped and the last speed stands, even though another one has
    // been reported.
    c.hardware->failed = 1;
    c.hardware->reportedSpeedMode = kQuadSpeed;
    c.hardware->UpdateDS();
    EXPECT_EQ(c.hardware->speedMode, kDoubleSpeed);
}

} // namespace
