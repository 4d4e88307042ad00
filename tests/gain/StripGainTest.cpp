// Faders, pans and output faders turned into cross-point gains.
#include "tests/gain/GainFixture.h"

using StripGain = GainFixture;

namespace {
// Input 6 on bus 2: left cross-point on output row 4, right on row 5.
constexpr int kStrip = 6;
constexpr int kBus = 2;
// A bus takes two rows of 52 cross-points, so its left row starts at bus * 104 and its right row
// lies 52 further on: here 2 * 104 + 6 = 214 and 266.
constexpr int kLeft = kBus * 104 + kStrip;
constexpr int kRight = kLeft + 52;
} // namespace

TEST_F(StripGain, PanLawsSplitTheGain)
{
    // Fader and both output faders at 0 dB: 32768 * 0.5 = 16384 before the pan.
    const struct {
        // Pan runs from 0 (left) through 112 (centre) to 224 (right). The law sets the gain at the
        // centre, and each side runs in a straight line from there to full or to zero. Law 2 has
        // 11585 at the centre, so pan 56 gives (11585 + 16384) / 2 = 13984 on the left and 11585 /
        // 2 = 5792 on the right, fractions dropped. The laws 7 and -1 give the same gain as law 0.
        int law, pan, left, right;
    } cases[] = {
        {0, 112, 8192, 8192},   {1, 112, 9741, 9741},   {2, 112, 11585, 11585}, {3, 112, 16384, 16384},
        {7, 112, 8192, 8192},   {-1, 112, 8192, 8192},  {0, 0, 16384, 0},       {2, 0, 16384, 0},
        {0, 224, 0, 16384},     {3, 224, 0, 16384},     {0, 56, 12288, 4096},   {2, 56, 13984, 5792},
        {2, 168, 5792, 13984},  {3, 56, 16384, 8192},   {1, 168, 4870, 13062},
    };
    for (const auto& c : cases) {
        // The write list is compared whole below, so each case has to start from a fresh fixture.
        SetUp();
        mixer->monitor.panLaw = c.law;
        setOutputFader(2 * kBus, 856);
        setOutputFader(2 * kBus + 1, 856);
        strip(kStrip).pos[kBus] = 856;
        strip(kStrip).pan[kBus] = static_cast<int16_t>(c.pan);
        strip(kStrip).set_volume(kBus, false);
        EXPECT_EQ(stored(kLeft), c.left) << "law " << c.law << " pan " << c.pan;
        EXPECT_EQ(stored(kRight), c.right) << "law " << c.law << " pan " << c.pan;
        EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{kLeft, c.left}, {kRight, c.right}}));
    }
}

TEST_F(StripGain, OutputFaderScalesItsRowOnly)
{
    strip(kStrip).pos[kBus] = 1096; // 65536
    strip(kStrip).pan[kBus] = 112;
    // Law 3 keeps both sides at full gain in the centre, so just the output faders make the two
    // sides differ: 65536 on the left, 65536 * 0.4947 = 32420 on the right.
    mixer->monitor.panLaw = 3;
    setOutputFader(2 * kBus, 1096);    // factor 1.0
    setOutputFader(2 * kBus + 1, 857); // just above the notch: no 0.5 here
    strip(kStrip).set_volume(kBus, false);
    EXPECT_EQ(stored(kLeft), 65536);
    EXPECT_EQ(stored(kRight), static_cast<int>(65536 * 0.4947019939654841));
}

TEST_F(StripGain, AttenuationTreatsOnlyTheExactNotchAsHalf)
{
    // One step above the notch the factor is lower than on it, because 856 is given exactly 0.5
    // and 857 follows the fader curve. At position 0 the inverse is 0 too, not a division by zero.
    const struct {
        int position;
        double factor, inverse;
    } cases[] = {{856, 0.5, 2.0}, {857, 0.4947019939654841, 1 / 0.4947019939654841}, {1096, 1.0, 1.0}, {0, 0.0, 0.0}};
    for (const auto& c : cases) {
        setOutputFader(9, c.position);
        EXPECT_NEAR(strip(0).attenuation(9), c.factor, 1e-12) << c.position;
        EXPECT_NEAR(strip(0)._attenuation(9), c.inverse, 1e-12) << c.position;
    }
}

TEST_F(StripGain, FaderDownWritesZeroOnBothSides)
{
    setOutputFader(2 * kBus, 1096);
    setOutputFader(2 * kBus + 1, 1096);
    strip(kStrip).pan[kBus] = 112;
    // An old gain is planted so that the zero must come from this call.
    stored(kLeft) = 1234;
    strip(kStrip).set_volume(kBus, false);
    EXPECT_EQ(stored(kLeft), 0);
    EXPECT_EQ(stored(kRight), 0);
}

TEST_F(StripGain, KeepResendsStoredGainsBoundedWithTheirPhase)
{
    // A stored gain is a magnitude with the phase in bit 31, not two's complement. The magnitude
    // is bounded to 131071 and the phase bit kept, while the card gets the signed number -131071.
    stored(kLeft) = int32_t(0x80000000u | 200000u);
    stored(kRight) = 5000;
    strip(kStrip).pos[kBus] = 1096; // ignored with keep
    strip(kStrip).set_volume(kBus, true);
    EXPECT_EQ(uint32_t(stored(kLeft)), 0x80000000u | 131071u);
    EXPECT_EQ(stored(kRight), 5000);
    EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{kLeft, -131071}, {kRight, 5000}}));
}

TEST_F(StripGain, OutputStripReappliesItsPairsBusOnEveryChannelStrip)
{
    strip(54).set_volume(9, false); // output row 2: bus 1, whatever was asked
    const auto all = writes();
    ASSERT_EQ(all.size(), 104u);
    for (int s = 0; s < 52; s++) {
        EXPECT_EQ(all[2 * s].first, 104 + s);
        EXPECT_EQ(all[2 * s + 1].first, 156 + s);
    }
    recordedCalls().clear();
    // The recording card logs calls of any mode, so an empty log means that no write was even
    // tried.
    mixer->writeMode = kWriteNone;
    strip(54).set_volume(1, false);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(StripGain, PseudoBusResendsTheBusesTalkbackAndListenbackFeed)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.listenbackInput = 4;
    // Talkback goes to the buses chosen for the cues and skips a cue without one: 5 and 6 here, 2
    // * 104 writes, bus 5 complete before bus 6. Listenback goes to the main bus.
    setButton(kCue1Button, 5);
    setButton(kCue2Button, kNoBus);
    setButton(kCue3Button, 6);
    setButton(kMainBusButton, 0);

    strip(2).set_volume(14, false);
    strip(4).set_volume(14, false);
    EXPECT_TRUE(recordedCalls().empty()) << "talkback off re-sends nothing";

    setButton(kTalkbackButton, 1);
    strip(2).set_volume(14, false);
    auto all = writes();
    ASSERT_EQ(all.size(), 208u);
    EXPECT_EQ(all.front().first, 5 * 104);
    EXPECT_EQ(all[103].first, 5 * 104 + 103);
    EXPECT_EQ(all[104].first, 6 * 104);
    EXPECT_EQ(all.back().first, 6 * 104 + 103);

    recordedCalls().clear();
    strip(4).set_volume(14, false);
    all = writes();
    ASSERT_EQ(all.size(), 104u);
    EXPECT_EQ(all.front().first, 0);

    recordedCalls().clear();
    strip(7).set_volume(14, false);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(StripGain, MonoMainBusSeesTheNewRightGainWhenTheLeftIsWritten)
{
    setButton(kMonoButton, 1);
    setOutputFader(0, 856);
    setOutputFader(1, 856);
    strip(0).pos[0] = 856;
    strip(0).pan[0] = 112;
    strip(0).set_volume(0, false);
    // Each of the two gains set here makes the card get both sides. The first pair already has the
    // new right gain, so both gains must be stored before the first write.
    EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{0, 8192}, {52, 8192}, {0, 8192}, {52, 8192}}));
}

TEST_F(StripGain, WriteModeIsHandedToTheCard)
{
    mixer->writeMode = kWriteForce;
    strip(kStrip).set_volume(kBus, false);
    ASSERT_EQ(recordedCalls().size(), 2u);
    EXPECT_EQ(recordedCalls()[0].mode, kWriteForce);
    EXPECT_EQ(recordedCalls()[1].mode, kWriteForce);
}
