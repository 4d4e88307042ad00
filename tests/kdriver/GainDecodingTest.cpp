/*
 * Writes gains through the register and FIFO calls and reads them back as one flat list from the
 * "gains" command. The list has 1456 entries in rows of 52, one row per output, with 26 inputs
 * followed by 26 playbacks. Types 2 and 3 pack two cross-points in a register but number their
 * registers differently, while types 0, 1 and 4 take one cross-point per FIFO word. Counting the
 * nonzero entries shows that a write touched nothing else.
 */
#include "SimFixture.h"

namespace {

std::vector<int> gainsOf(SimFixture& f) { return f.ctl({"gains", "--card", "0"})["gains"].get<std::vector<int>>(); }

TEST(GainDecoding, RegisterPairsOnThe4810)
{
    SimFixture f(R"([{"type":2}])");
    // Register n of this card holds cross-points 2n in the low half and 2n + 1 in the high half:
    // 338 gives 676 and 677.
    f.call(kSelWriteRegister, {0x400 + 338, 0x22221111});
    // The last register with gains: 675 * 2 = 1350, and 26 rows of 52 end at 1351. The list is
    // still 1456 long.
    f.call(kSelWriteRegister, {0x400 + 675, 0x0000FFFF});
    f.call(kSelWriteRegister, {0x400 + 676, 0x12345678}); // beyond the matrix: no gain
    const std::vector<int> gains = gainsOf(f);
    ASSERT_EQ(gains.size(), 1456u);
    EXPECT_EQ(gains[676], 0x1111);
    EXPECT_EQ(gains[677], 0x2222);
    EXPECT_EQ(gains[1350], 0xFFFF);
    EXPECT_EQ(gains[1351], 0);
    EXPECT_EQ(std::count_if(gains.begin(), gains.end(), [](int g) { return g != 0; }), 3);
}

TEST(GainDecoding, ThirtyTwoColumnPackingOnThe4830)
{
    SimFixture f(R"([{"type":3}])");
    struct Case {
        uint32_t reg;
        int low, high; // the cross-points of the two halves
    };
    // Each row takes 16 registers, 8 for input pairs and 8 for playback pairs. Register 31 is row
    // 1, pair 15, so its low half is playback 14: 52 + 26 + 14 = 92.
    const Case cases[] = {
        {0x400 + 8, 26, 27},          // row 0, playbacks 0 and 1
        {0x400 + 7, 14, 15},          // row 0, inputs 14 and 15
        {0x400 + 16 + 15, 52 + 40, 52 + 41}, // row 1, playbacks 14 and 15
        {0x400 + 255, 15 * 52 + 40, 15 * 52 + 41},
    };
    // Both halves differ and change with each case (2 and 1, then 4 and 3), so swapped halves or a
    // stale value would show.
    uint32_t value = 0x00010002;
    for (const Case& c : cases) {
        f.call(kSelWriteRegister, {c.reg, value});
        const std::vector<int> gains = gainsOf(f);
        EXPECT_EQ(gains[size_t(c.low)], int(value & 0xFFFF)) << c.reg;
        EXPECT_EQ(gains[size_t(c.high)], int(value >> 16)) << c.reg;
        value += 0x00020002;
    }
    f.call(kSelWriteRegister, {0x70 + 3, 1}); // a record output, not a gain
    const std::vector<int> gains = gainsOf(f);
    // Four registers with two nonzero halves each; the record output adds none.
    EXPECT_EQ(std::count_if(gains.begin(), gains.end(), [](int g) { return g != 0; }), 8);
}

TEST(GainDecoding, FifoWordsOnTheBoxCards)
{
    for (int type : {0, 1, 4}) {
        SimFixture f(R"([{"type":)" + std::to_string(type) + "}]");
        // The upper 16 bits name the cross-point and the lower 16 bits carry the gain.
        f.call(kSelWriteFifoWord, {7u * 65536 + 1000});
        // The last cross-point, with a gain that would turn negative if it were read as a signed
        // 16-bit value.
        f.call(kSelWriteFifoWord, {1455u * 65536 + 0x8000});
        f.call(kSelWriteFifoWord, {(0x7E0u + 2) * 65536 + 1}); // record output, not a gain
        f.call(kSelWriteFifoWord, {0x05BBu << 16});            // box toggle, not a gain
        const std::vector<int> gains = gainsOf(f);
        EXPECT_EQ(gains[7], 1000) << type;
        EXPECT_EQ(gains[1455], 32768) << type;
        EXPECT_EQ(std::count_if(gains.begin(), gains.end(), [](int g) { return g != 0; }), 2) << type;
    }
}

TEST(GainDecoding, RecordOutputsInEachForm)
{
    SimFixture box(R"([{"type":1}])");
    box.call(kSelWriteFifoWord, {(0x7E0u + 25) * 65536 + 1});
    box.call(kSelWriteFifoWord, {(0x7E0u + 3) * 65536 + 1});
    // A zero in the low half switches the output off again, so output 3 must end up off.
    box.call(kSelWriteFifoWord, {(0x7E0u + 3) * 65536});
    SimFixture pci(R"([{"type":3}])");
    pci.call(kSelWriteRegister, {0x70 + 15, 1});
    box.sim.changeCard(0, [](tw::kdriver::SimCard& card) {
        EXPECT_TRUE(card.recordOutput(25));
        EXPECT_FALSE(card.recordOutput(3));
    });
    pci.sim.changeCard(0, [](tw::kdriver::SimCard& card) {
        EXPECT_TRUE(card.recordOutput(15));
        EXPECT_FALSE(card.recordOutput(0));
    });
}

TEST(GainDecoding, PciCardsIgnoreFifoGains)
{
    SimFixture f(R"([{"type":3}])");
    f.call(kSelWriteFifoWord, {7u * 65536 + 1000});
    const std::vector<int> gains = gainsOf(f);
    EXPECT_EQ(std::count(gains.begin(), gains.end(), 0), 1456);
    EXPECT_EQ(f.ctl({"log"}).size(), 1u); // still taken and logged
}

} // namespace
