// Strip moves through the real card access to the simulated driver: what the
// card's write log shows, worked out by hand.
#include "mixer/core/MixerWindow.h"

#include "kdriver/testing/ScopedDriver.h"
#include "tests/gain/BareMix.h"
#include "tests/shell/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using nlohmann::json;

json registerWrite(uint32_t address, uint32_t value)
{
    return json{{"card", 0}, {"kind", "register"}, {"address", address}, {"value", value}};
}

json fifoWord(uint32_t word) { return json{{"card", 0}, {"kind", "fifo"}, {"word", word}}; }

// A mixer window on a one-card driver, new-mix monitor settings, log empty.
class CardMixer {
public:
    explicit CardMixer(int type)
        : driver(R"([{"type":)" + std::to_string(type) + R"(,"name":"Desk"}])")
    {
        openShellResources();
        mixer = std::make_unique<MixerWindow>(0);
        startBareMix(*mixer);
        writes();
    }
    json writes() { return driver.ctl({"log", "--card", "0", "--clear"}); }
    slider& strip(int n) { return mixer->sliders[n]; }

    tw::testing::ScopedDriver driver;
    std::unique_ptr<MixerWindow> mixer;
};

} // namespace

TEST(DriverGain, FaderAndPanOnA4810WriteRegisterPairs)
{
    CardMixer card(2);
    ASSERT_EQ(card.mixer->numCards, 1);
    ASSERT_EQ(card.mixer->hardware.failed, 0);
    card.strip(52).pos[0] = 856; // both output faders of bus 0 at 0 dB: factor 0.5
    card.strip(53).pos[0] = 856;

    // Input 0 to 0 dB, hard left: 32768 * 0.5 on row 0; row 1 stays 0 and is not sent.
    card.strip(0).move_slider1(856, true);
    EXPECT_EQ(card.writes(), json::array({registerWrite(0x400, 16384)}));

    // Input 1 to the top: 65536 * 0.5 in the high half of the same pair.
    card.strip(1).move_slider1(1096, true);
    EXPECT_EQ(card.writes(), json::array({registerWrite(0x400, 0x80004000)}));

    // Input 0 to the centre under pan law 0: 8192 a side; row 1 is pair 26.
    card.strip(0).move_slider2(112, true);
    EXPECT_EQ(card.writes(), json::array({registerWrite(0x400, 0x80002000), registerWrite(0x41A, 0x2000)}));

    const json gains = card.driver.ctl({"gains", "--card", "0"})["gains"];
    EXPECT_EQ(gains[0], 8192);
    EXPECT_EQ(gains[1], 32768);
    EXPECT_EQ(gains[52], 8192);
}

TEST(DriverGain, OutputFaderSendsOnlyTheCrossPointsThatChanged)
{
    CardMixer card(2);
    card.strip(52).pos[0] = 856;
    card.strip(53).pos[0] = 856;
    card.strip(0).move_slider1(856, true);
    card.writes();

    // Row 0 to its top (factor 1.0): 104 cross-points recomputed, one changed.
    card.strip(52).move_slider1(1096, true);
    EXPECT_EQ(card.writes(), json::array({registerWrite(0x400, 32768)}));
}

TEST(DriverGain, ForcedFullResendOnA4810WritesEveryPairedCrossPoint)
{
    CardMixer card(2);
    card.mixer->writeMode = kWriteForce;
    card.mixer->UpdateAll();
    const json log = card.writes();
    ASSERT_EQ(log.size(), 1352u); // rows 26 and 27 have no registers
    EXPECT_EQ(log[0], registerWrite(0x400, 0));
    EXPECT_EQ(log[1351], registerWrite(0x400 + 675, 0));
}

TEST(DriverGain, FaderAndPanOnABoxCardWriteFifoWords)
{
    CardMixer card(0);
    ASSERT_EQ(card.mixer->hardware.failed, 0);
    card.strip(54).pos[0] = 856; // bus 1
    card.strip(55).pos[0] = 856;
    card.strip(3).bus = 1; // input 3 on bus 1: cross-points 107 (row 2) and 159 (row 3)

    card.strip(3).move_slider1(856, true);
    EXPECT_EQ(card.writes(), json::array({fifoWord(107 * 65536 + 16384)}));

    // Hard right onto a phase-inverted right cross-point: sent negative.
    card.mixer->hardware.gainMatrix[159] = int32_t(0x80000000u);
    card.strip(3).move_slider2(224, true);
    EXPECT_EQ(card.writes(), json::array({fifoWord(107 * 65536), fifoWord(159 * 65536 - 16384)}));
}

// Channel and output faders at their tops, panned hard: exactly 65536. The
// card gets its largest 16-bit gain; the matrix and the cache keep 65536.
TEST(DriverGain, LoudestGainReachesTheCardAsItsLargest)
{
    for (int type : {2, 0}) {
        CardMixer card(type);
        card.strip(52).pos[0] = 1096;
        card.strip(0).move_slider1(1096, true);
        const json expected = type == 2 ? json::array({registerWrite(0x400, 0xFFFF)}) : json::array({fifoWord(0xFFFF)});
        EXPECT_EQ(card.writes(), expected) << "type " << type;
        EXPECT_EQ(card.mixer->hardware.gainMatrix[0], 65536) << "type " << type;
        EXPECT_EQ(card.mixer->hardware.sentCache[0], 65536u) << "type " << type;
        const json gains = card.driver.ctl({"gains", "--card", "0"})["gains"];
        EXPECT_EQ(gains[0], 65535) << "type " << type;
        EXPECT_EQ(gains[1], 0) << "type " << type;
    }
}
