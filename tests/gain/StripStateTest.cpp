// Mute and solo, moves with their clamps, the shown bus and selection.
#include "mixer/core/FaderLaw.h"
#include "tests/gain/GainFixture.h"

using StripState = GainFixture;
using Writes = std::vector<std::pair<int, int>>;

TEST_F(StripState, MuteStateFollowsTheMasters)
{
    // Without the mute flag the state is 0, whatever the masters say. With it, the state is 1 if
    // the mute master is on and the solo master off, and 2 in the other combinations listed, so a
    // soloed strip is not held at 1 while the solo master is on.
    const struct {
        int muteMaster, soloMaster;
        uint8_t flags;
        int state;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 1, 0, 0},
        {1, 0, kMuteFlag, 1},
        {0, 0, kMuteFlag, 2},
        {0, 1, kMuteFlag | kSoloFlag, 2},
        {1, 1, kMuteFlag | kSoloFlag, 2},
        {1, 0, kMuteFlag | kSoloFlag, 1},
        {1, 1, kSoloFlag, 0},
    };
    for (const auto& c : cases) {
        setButton(kMuteMasterButton, c.muteMaster);
        setButton(kSoloMasterButton, c.soloMaster);
        strip(9).flags = c.flags;
        strip(9).set_mute_state();
        EXPECT_EQ(strip(9).muteState, c.state)
            << "masters " << c.muteMaster << c.soloMaster << " flags " << int(c.flags);
    }
}

TEST_F(StripState, GetMuteStateReportsMastersAndAnyFlag)
{
    // All four results start as true, so a false one shows that the call really wrote it.
    bool muteMaster = true, soloMaster = true, anyMuted = true, anySoloed = true;
    strip(60).flags = kMuteFlag | kSoloFlag; // output strips do not count
    strip(0).get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    EXPECT_FALSE(muteMaster || soloMaster || anyMuted || anySoloed);
    setButton(kSoloMasterButton, 1);
    strip(51).flags = kSoloFlag;
    strip(0).get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    EXPECT_FALSE(muteMaster);
    EXPECT_TRUE(soloMaster);
    EXPECT_FALSE(anyMuted);
    EXPECT_TRUE(anySoloed);
}

TEST_F(StripState, MuteSilencesEveryBusAndKeepsTheStoredGains)
{
    // Each bus gets its own value on each side, so a gain sent to the wrong bus or row would show
    // up.
    for (int b = 0; b < kBuses; b++) {
        stored(b * 104 + 5) = 1000 + b;
        stored(b * 104 + 57) = 2000 + b;
    }
    setButton(kMuteMasterButton, 1);
    strip(5).set_mute();
    EXPECT_EQ(strip(5).muteState, 1);
    auto all = writes();
    ASSERT_EQ(all.size(), 28u);
    for (int b = 0; b < kBuses; b++) {
        // Muting sends zeros but leaves the stored gains alone. Unmuting can therefore re-send
        // them as they are, without working them out again from faders and pans.
        EXPECT_EQ(all[2 * b], std::make_pair(b * 104 + 5, 0));
        EXPECT_EQ(all[2 * b + 1], std::make_pair(b * 104 + 57, 0));
        EXPECT_EQ(stored(b * 104 + 5), 1000 + b);
    }
    recordedCalls().clear();
    strip(5).set_mute();
    EXPECT_EQ(strip(5).muteState, 0);
    // The last bus, right side: 13 * 104 + 52 + 5 gets back its 2000 + 13.
    EXPECT_EQ(lastWritten(13 * 104 + 57), 2013);
}

TEST_F(StripState, SoloResendsTheMainBusOfEveryChannelStrip)
{
    setButton(kSoloMasterButton, 1);
    setButton(kMainBusButton, 4);
    // A nonzero stored gain is needed here, since otherwise the zero checked below would prove
    // nothing about solo.
    stored(4 * 104 + 9) = 3000;
    strip(3).set_solo();
    EXPECT_TRUE(strip(3).flags & kSoloFlag);
    const auto all = writes();
    ASSERT_EQ(all.size(), 104u);
    for (auto [i, v] : all)
        EXPECT_EQ(i / 104, 4);
    EXPECT_EQ(lastWritten(4 * 104 + 9), 0) << "not soloed, on the main bus";
    recordedCalls().clear();
    // Buses with cross-points are numbered 0 to 13. With 14 as the main bus there are no gains to
    // re-send, yet the solo flag still toggles.
    setButton(kMainBusButton, 14);
    strip(3).set_solo();
    EXPECT_FALSE(strip(3).flags & kSoloFlag);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(StripState, FaderAndPanMovesAreClamped)
{
    slider& s = strip(12);
    s.bus = 3;
    // The position is the fraction times 1096, cut down to a whole step: 0.9995 gives 1095.45 and
    // so 1095. The fraction itself is kept exactly, so the two need not match after a float move.
    const struct {
        double p;
        int position;
        double norm;
    } floats[] = {{1.2, 1096, 1.0}, {-0.5, 0, 0.0}, {0.5, 548, 0.5}, {0.9995, 1095, 0.9995}};
    for (const auto& c : floats) {
        s.move_slider1_float(c.p, false);
        EXPECT_EQ(s.pos[3], c.position) << c.p;
        EXPECT_DOUBLE_EQ(s.posNorm[3], c.norm) << c.p;
    }
    // A move in whole steps goes the other way and derives the fraction from the clamped position.
    // 861 stays 861: the move does not snap to the nearby notch at 856.
    const struct {
        short position;
        int stored;
    } shorts[] = {{2000, 1096}, {-3, 0}, {861, 861}};
    for (const auto& c : shorts) {
        s.move_slider1(c.position, true);
        EXPECT_EQ(s.pos[3], c.stored) << c.position;
        EXPECT_DOUBLE_EQ(s.posNorm[3], c.stored / 1096.0) << c.position;
    }
    const struct {
        short pan;
        int stored;
    } pans[] = {{300, 224}, {-5, 0}, {100, 100}};
    for (const auto& c : pans) {
        s.move_slider2(c.pan, false);
        EXPECT_EQ(s.pan[3], c.stored) << c.pan;
    }
    EXPECT_EQ(s.pos[0], 0) << "other buses untouched";
}

TEST_F(StripState, MovesWriteOnlyWhenApplied)
{
    slider& s = strip(0);
    setOutputFader(0, 856);
    setOutputFader(1, 856);
    // With false the moves store their values without sending them. The pan of 0 stored here
    // decides the split of the applied fader move below, which sends 16384 left and 0 right.
    s.move_slider1(856, false);
    s.move_slider2(0, false);
    EXPECT_TRUE(recordedCalls().empty());
    s.move_slider1(856, true);
    EXPECT_EQ(writes(), (Writes{{0, 16384}, {52, 0}}));
    recordedCalls().clear();
    s.move_slider2(224, true);
    EXPECT_EQ(writes(), (Writes{{0, 0}, {52, 16384}}));
}

TEST_F(StripState, VpotWithOptionMirrorsThePanOntoThePartner)
{
    strip(10).pan[0] = 140;
    strip(11).pan[0] = 20;
    strip(10).vpot(10);
    EXPECT_EQ(strip(10).pan[0], 150);
    EXPECT_EQ(strip(11).pan[0], 20);
    heldKeys = kOptionKey;
    // A turn of 0 still updates the partner, which is set to 224 - 150 = 74 whatever it was
    // before. The mirror uses the clamped pan, so after -200 the pair stands at 0 and 224.
    strip(10).vpot(0);
    EXPECT_EQ(strip(11).pan[0], 74);
    strip(10).vpot(-200);
    EXPECT_EQ(strip(10).pan[0], 0);
    EXPECT_EQ(strip(11).pan[0], 224);
}

TEST_F(StripState, SetBusShowsTheOwnSettingsOfTheNewBus)
{
    slider& s = strip(8);
    // set_bus acts on shown strips only, as strip 9 shows at the end.
    s.shown = 1;
    s.pos[0] = 300;
    s.pan[0] = 10;
    s.pos[6] = 900;
    s.pan[6] = 200;
    s.set_bus(6);
    EXPECT_EQ(s.bus, 6);
    EXPECT_EQ(s.pos[6], 900);
    EXPECT_EQ(s.pan[6], 200);
    EXPECT_EQ(s.pos[0], 300);
    // Only the position was set by hand, so this fraction must have been worked out by set_bus.
    EXPECT_DOUBLE_EQ(s.posNorm[6], 900 / 1096.0);
    EXPECT_TRUE(recordedCalls().empty()) << "showing a bus writes no gain";

    strip(9).set_bus(6);
    EXPECT_EQ(strip(9).bus, 0) << "a strip that is not shown keeps its bus";
}

TEST_F(StripState, TalkbackAndListenbackInputsAlwaysShowThePseudoBus)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.listenbackInput = 4;
    for (int n : {2, 4, 28})
        strip(n).shown = 1;
    // The requested bus is overridden for these two inputs, and the pseudo bus comes up with its
    // fader at 0 dB.
    strip(2).set_bus(3);
    strip(4).set_bus(0);
    EXPECT_EQ(strip(2).bus, kPseudoBus);
    EXPECT_EQ(strip(4).bus, kPseudoBus);
    EXPECT_EQ(strip(2).pos[kPseudoBus], 856);
    mixer->monitor.talkbackInput = 28; // only inputs qualify
    strip(28).set_bus(3);
    EXPECT_EQ(strip(28).bus, 3);
}

TEST_F(StripState, SubmixBusMovesEveryShownChannelStrip)
{
    for (int n = 0; n < kStrips; n++)
        strip(n).shown = 1;
    strip(0).set_submix_bus(5);
    EXPECT_EQ(mixer->submixBus, 5);
    for (int n = 0; n < kChannelStrips; n++)
        EXPECT_EQ(strip(n).bus, 5) << n;
    // Output strip 60 was shown as well, so it is its place among the outputs that keeps it on bus
    // 0.
    EXPECT_EQ(strip(60).bus, 0);
}

TEST_F(StripState, ControlOnAnOutputNameSwitchesRecordOutput)
{
    heldKeys = kControlKey;
    strip(60).set_select();
    EXPECT_TRUE(strip(60).flags & kRecordFlag);
    heldKeys = kControlKey | kOptionKey;
    strip(60).set_select();
    // With option held, each strip of the pair flips its own flag. Strip 60 was on and goes off,
    // while strip 61 was off and goes on; the state is not copied across.
    EXPECT_FALSE(strip(60).flags & kRecordFlag);
    EXPECT_TRUE(strip(61).flags & kRecordFlag);
    // The channel is the strip number less 52, so strips 60 and 61 are channels 8 and 9.
    const std::vector<HardwareCall> expected = {
        {HardwareCall::Record, 8, 1, 0}, {HardwareCall::Record, 8, 0, 0}, {HardwareCall::Record, 9, 1, 0}};
    EXPECT_EQ(recordedCalls(), expected);
    EXPECT_FALSE(strip(60).flags & kSelectedFlag);
    EXPECT_EQ(mixer->selectedStrip, -1);
}

TEST_F(StripState, ControlSelectsWhereThereIsNoRecordOutput)
{
    heldKeys = kControlKey;
    // Strips 78 and 79 are output channels 26 and 27, beyond the record outputs, and 20 is a
    // channel strip. On all three, control falls back to a plain selection.
    for (int n : {78, 79, 20}) {
        strip(n).set_select();
        EXPECT_TRUE(strip(n).flags & kSelectedFlag) << n;
        EXPECT_FALSE(strip(n).flags & kRecordFlag) << n;
        EXPECT_EQ(mixer->selectedStrip, n);
    }
    EXPECT_TRUE(recordedCalls().empty());

    // The type is picked up when the driver is opened, so it has to be set before the window is
    // built.
    setRecordingCard(2); // a 4810 has no record outputs
    MixerWindow card4810(0);
    recordedCalls().clear(); // what loading its mix stored
    card4810.sliders[60].set_select();
    EXPECT_TRUE(card4810.sliders[60].flags & kSelectedFlag);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(StripState, SelectionTogglesAndSnapshotsTheRow)
{
    // Selecting a strip takes the gain of the selected strips in its row, each on its own bus: bus
    // 2 for strip 30 and bus 0 for strip 31. Strip 5 is selected too, but in another row, so its
    // gain stays 0.
    strip(30).posNorm[2] = 0.5;
    strip(30).bus = 2;
    strip(31).posNorm[0] = 0.25;
    strip(31).flags = kSelectedFlag;
    strip(5).posNorm[0] = 0.75; // another row
    strip(5).flags = kSelectedFlag;
    strip(30).set_select();
    EXPECT_TRUE(strip(30).flags & kSelectedFlag);
    EXPECT_EQ(mixer->selectedStrip, 30);
    EXPECT_DOUBLE_EQ(strip(30).gain[2], Log2Lin(0.5));
    EXPECT_DOUBLE_EQ(strip(31).gain[0], Log2Lin(0.25));
    EXPECT_DOUBLE_EQ(strip(5).gain[0], 0.0);

    heldKeys = kOptionKey;
    strip(30).set_select();
    EXPECT_FALSE(strip(30).flags & kSelectedFlag);
    EXPECT_FALSE(strip(31).flags & kSelectedFlag) << "the partner toggles too";
    // Deselecting does not reset the number of the strip last clicked.
    EXPECT_EQ(mixer->selectedStrip, 30);
}

TEST_F(StripState, ButtonUpEndsEveryDrag)
{
    strip(3).draggingFader = strip(3).draggingPan = strip(3).rightDrag = 1;
    // A single release clears all three drag markers, whichever button or control started the
    // drag.
    strip(3).button_up();
    EXPECT_EQ(strip(3).draggingFader + strip(3).draggingPan + strip(3).rightDrag, 0);
}

TEST_F(StripState, NewStripDefaults)
{
    const slider s;
    // Slot 14 belongs to the pseudo bus and starts at 0 dB with the pan centred, while the fader
    // of bus 0 starts at the bottom.
    EXPECT_EQ(s.pos[14], 856);
    EXPECT_EQ(s.pan[14], 112);
    EXPECT_EQ(s.pos[0], 0);
    EXPECT_EQ(s.showVolume, 1);
    EXPECT_EQ(s.peakLevel, 1000.0);
    EXPECT_EQ(s.tip, nullptr);
    // The kind changes at strips 26 and 52, where the second and third rows begin.
    EXPECT_EQ(strip(0).kind, 0);
    EXPECT_EQ(strip(26).kind, 1);
    EXPECT_EQ(strip(52).kind, 2);
    EXPECT_EQ(strip(53).background, 36);
    EXPECT_EQ(strip(53).trackY, 21);
    EXPECT_EQ(strip(1).background, 35);
    EXPECT_EQ(strip(1).trackY, 53);
    EXPECT_EQ(mixer->selectedStrip, -1);
}
