// Faders that follow a leader, and the single cross-point edits of the matrix.
#include "mixer/core/FaderLaw.h"
#include "tests/gain/GainFixture.h"

#include <algorithm>

using GroupMoves = GainFixture;
using Writes = std::vector<std::pair<int, int>>;

namespace {
int positionOf(double p) { return static_cast<int>(p * 1096 + 0.5); }
} // namespace

TEST_F(GroupMoves, SelectedStripsOfTheRowFollowByTheirSnapshotRatio)
{
    const struct {
        double leaderSnapshot, followerSnapshot;
        double expectedGain; // of the follower, with the leader now at gain 1.0
    } cases[] = {
        {0.4, 0.4, 1.0},  // equal snapshots: exactly the new gain
        {0.4, 0.2, 0.5},  // half the leader's gain stays half
        {0.5, 1.0, 2.0},  // twice, up to the top
        {0.5, 2.0, 2.0},  // four times would pass the top: stops there
        {0.0, 0.3, 1.0},  // a leader from silence gives no ratio: the new gain
    };
    for (const auto& c : cases) {
        SetUp();
        for (int n : {3, 7, 30})
            strip(n).shown = 1;
        setOutputFader(4, 856);
        setOutputFader(5, 856);
        strip(3).flags = kSelectedFlag;
        strip(7).flags = kSelectedFlag;
        strip(30).flags = kSelectedFlag; // other row
        strip(7).bus = 2;
        strip(3).gain[0] = c.leaderSnapshot;
        strip(7).gain[2] = c.followerSnapshot;
        strip(30).gain[0] = c.followerSnapshot;
        strip(3).posNorm[0] = Lin2Log(1.0);
        strip(3).move_sliders();
        const double expected = c.expectedGain >= 2.0 ? 1.0 : Lin2Log(c.expectedGain);
        EXPECT_NEAR(strip(7).posNorm[2], expected, 1e-12) << c.leaderSnapshot << " " << c.followerSnapshot;
        EXPECT_EQ(strip(7).pos[2], positionOf(expected));
        EXPECT_EQ(strip(30).pos[0], 0) << "another row does not follow";
        EXPECT_EQ(strip(3).pos[0], 0) << "the leader itself is not moved";
        EXPECT_EQ(lastWritten(2 * 104 + 7), PosToInt(positionOf(expected)) / 2) << "follower's gain written";
    }
}

TEST_F(GroupMoves, EqualSnapshotsGiveExactlyTheLeadersGain)
{
    strip(4).shown = strip(5).shown = 1;
    strip(4).flags = strip(5).flags = kSelectedFlag;
    strip(4).gain[0] = strip(5).gain[0] = 0.7;
    strip(4).posNorm[0] = 0.61;
    strip(4).move_sliders();
    EXPECT_EQ(strip(5).posNorm[0], Lin2Log(Log2Lin(0.61)));
}

TEST_F(GroupMoves, OnlySelectedShownStripsFollowASelectedLeader)
{
    for (int n = 0; n < 26; n++)
        strip(n).gain[0] = 0.5;
    strip(2).posNorm[0] = 0.5;
    strip(1).shown = 1;
    strip(1).flags = kSelectedFlag;
    strip(2).move_sliders();
    EXPECT_EQ(strip(1).pos[0], 0) << "an unselected leader moves nobody";
    strip(2).flags = kSelectedFlag;
    strip(8).flags = kSelectedFlag; // selected but not shown
    strip(2).move_sliders();
    EXPECT_EQ(strip(1).pos[0], 548);
    EXPECT_EQ(strip(8).pos[0], 0);
}

TEST_F(GroupMoves, RightDragMovesEveryOtherBusOfTheStrip)
{
    slider& s = strip(10);
    s.rightDrag = 1;
    s.bus = 1;
    for (int b = 0; b < kBuses; b++)
        s.gain[b] = 0.25;
    s.gain[1] = 0.5;
    s.gain[6] = 0.5;  // equal to the leader: takes its gain
    s.gain[9] = 0.0;  // silent stays silent
    s.posNorm[1] = Lin2Log(1.0);
    s.pos[1] = 777;
    s.move_sliders();
    EXPECT_EQ(s.pos[1], 777) << "the dragged bus is the mouse's";
    EXPECT_DOUBLE_EQ(s.posNorm[6], Lin2Log(1.0));
    EXPECT_DOUBLE_EQ(s.posNorm[0], Lin2Log(0.5));
    EXPECT_EQ(s.pos[0], positionOf(Lin2Log(0.5)));
    EXPECT_EQ(s.pos[9], 0);
    EXPECT_EQ(s.posNorm[9], 0.0);
    // Each of the 13 other buses written, left and right.
    int written = 0;
    for (auto [i, v] : writes())
        if (i % 52 == 10)
            written++;
    EXPECT_EQ(written, 26);
    EXPECT_EQ(lastWritten(1 * 104 + 10), -1);
}

TEST_F(GroupMoves, SetDragSliderWritesOneCrossPointAndRederivesFaderAndPan)
{
    // Output faders of bus 3 at 0 dB: a level of 1.0 is a stored 16384.
    setOutputFader(6, 856);
    setOutputFader(7, 856);
    slider& s = strip(20);
    s.flags = kDragSnapshotFlag;
    const struct {
        int out;
        int partnerWord;
        double g;
        int written;
        int pan;
        double level;
    } cases[] = {
        {6, 0, 0.0, 0, 0, 0.0},           // the pair both 0: hard to the edited side
        {7, 0, 0.0, 0, 224, 0.0},
        {6, 16384, 1.0, 16384, 112, 2.0}, // equal pair: centre, level the sum
        {7, 16384, 0.5, 8192, 74, 1.5},
        {6, 0, 1.0, 16384, 0, 1.0},
        {7, 0, 3.0, 49152, 224, 3.0},
        {6, 0, 10.0, 131071, 0, 10.0},    // the written gain stops at the top
    };
    for (const auto& c : cases) {
        recordedCalls().clear();
        stored((c.out ^ 1) * 52 + 20) = c.partnerWord;
        s.set_drag_slider(c.out, c.g);
        EXPECT_EQ(writes(), (Writes{{c.out * 52 + 20, c.written}})) << c.out << " " << c.g;
        EXPECT_EQ(stored((c.out ^ 1) * 52 + 20), c.partnerWord) << "partner row kept";
        EXPECT_EQ(s.pan[3], c.pan) << c.out << " " << c.g;
        EXPECT_EQ(s.pos[3], static_cast<int16_t>(positionOf(Lin2Log(c.level)))) << c.out << " " << c.g;
        EXPECT_EQ(s.flags & kDragSnapshotFlag, 0);
    }
}

TEST_F(GroupMoves, SetDragSliderOnTheShownBusMovesTheKnobsWithinRange)
{
    setOutputFader(0, 856);
    setOutputFader(1, 856);
    slider& s = strip(0);
    stored(52) = 131071; // the partner row at its largest: 8.0 after the output fader
    s.set_drag_slider(0, 0.0);
    EXPECT_EQ(s.pos[0], 1096) << "the shown bus is clamped by the moves";
    EXPECT_EQ(s.posNorm[0], 1.0);
    EXPECT_EQ(s.pan[0], 224);
}

TEST_F(GroupMoves, AdmOfABusNotShownStoresAboveTheTopUnclamped)
{
    slider& s = strip(33);
    s.bus = 0;
    s.adm(5, 4.0, 0.25, false);
    const int position = positionOf(Lin2Log(4.0));
    ASSERT_GT(position, 1096);
    EXPECT_EQ(s.pos[5], position);
    EXPECT_DOUBLE_EQ(s.posNorm[5], position / 1096.0);
    EXPECT_EQ(s.pan[5], 56);
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(PosToInt(s.pos[5]), 65536);

    s.adm(14, 1.0, 0.5, true);
    s.adm(200, 1.0, 0.5, true);
    EXPECT_EQ(s.pos[kPseudoBus], 856) << "no bus above 13";
    EXPECT_TRUE(recordedCalls().empty());

    setOutputFader(10, 1096);
    setOutputFader(11, 1096);
    s.adm(5, 1.0, 0.5, true);
    EXPECT_EQ(writes(), (Writes{{5 * 104 + 33, 16384}, {5 * 104 + 85, 16384}})) << "applied through the pan law";
}

TEST_F(GroupMoves, DragSliderStartsFromTheStoredLevelAndMovesByPixels)
{
    setOutputFader(2, 856);
    setOutputFader(3, 856);
    slider& s = strip(40);
    stored(2 * 52 + 40) = 16384; // 1.0 at this output fader
    const struct {
        int shift, dy;
        double start;
        double expectedP;
    } cases[] = {
        {0, 1, 1000.0, Lin2Log(1.0) + 8 / 1096.0},
        {1, 1, 1000.0, Lin2Log(1.0) + 1 / 1096.0},
        {0, -3, 1000.0, Lin2Log(1.0) - 24 / 1096.0},
        {0, 2, 0.5, Lin2Log(0.5) + 16 / 1096.0}, // a level of 4.0 or less is taken as it is
        {0, 1000, 1000.0, 1.0},
        {0, -1000, 1000.0, 0.0},
    };
    for (const auto& c : cases) {
        stored(2 * 52 + 40) = 16384;
        mixer->modified = 0;
        heldKeys = c.shift ? kShiftKey : 0;
        const double g = s.drag_slider(2, c.dy, c.start);
        EXPECT_DOUBLE_EQ(g, Log2Lin(c.expectedP)) << c.dy;
        EXPECT_EQ(stored(2 * 52 + 40), std::min(131071, static_cast<int>(g * 32768 * 0.5))) << c.dy;
        EXPECT_EQ(mixer->modified, 1);
    }
}

TEST_F(GroupMoves, SetSliderSwitchesACellOnAtUnityAndOff)
{
    // On at a level of 1.0 through the output fader: -6.0 dB at its 0 dB
    // notch, 0.0 dB at its top.
    const struct {
        int outputFader;
        int on;
    } cases[] = {{856, 16384}, {1096, 32768}};
    for (const auto& c : cases) {
        SetUp();
        setOutputFader(9, c.outputFader);
        strip(12).set_slider(9);
        EXPECT_EQ(stored(9 * 52 + 12), c.on);
        EXPECT_EQ(mixer->modified, 1);
        strip(12).set_slider(9);
        EXPECT_EQ(stored(9 * 52 + 12), 0);
        EXPECT_EQ(lastWritten(9 * 52 + 12), 0);
    }
    stored(9 * 52 + 12) = int32_t(0x80000000u | 500); // a phase-inverted gain counts as on
    strip(12).set_slider(9);
    EXPECT_EQ(stored(9 * 52 + 12) & 0x7FFFFFFF, 0);
}

TEST_F(GroupMoves, CopySliderCopiesTheSendAndTheOutputFader)
{
    setOutputFader(0, 1096);
    strip(52).posNorm[0] = 1.0;
    setOutputFader(8, 400);
    stored(0 * 52 + 6) = 20000;
    strip(6).copy_slider(0, 8);
    EXPECT_EQ(strip(60).pos[0], 1096);
    EXPECT_EQ(strip(60).posNorm[0], 1.0);
    EXPECT_EQ(stored(8 * 52 + 6), 20000);
    EXPECT_EQ(writes(), (Writes{{8 * 52 + 6, 20000}})) << "no gain of the output fader itself";
}
