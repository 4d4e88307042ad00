// What WriteVolume sends to the card for a stored gain under the monitor
// slot, mono, solo, talkback, listenback and dim.
#include "tests/gain/GainFixture.h"

#include <cstring>

using MonitoringRules = GainFixture;
using Writes = std::vector<std::pair<int, int>>;

// A cross-point is row * 52 + channel, so 28 rows give 0 to 1455. The indexes -1 and 1456 lie just
// outside and must not reach the card.
TEST_F(MonitoringRules, PlainWriteStoresAndSendsTheGain)
{
    mixer->WriteVolume(317, 1000, 0);
    EXPECT_EQ(stored(317), 1000);
    EXPECT_EQ(writes(), (Writes{{317, 1000}}));
    recordedCalls().clear();
    mixer->WriteVolume(-1, 5, 0);
    mixer->WriteVolume(1456, 5, 0);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(MonitoringRules, StoringKeepsThePhaseBitAndSendsItNegative)
{
    // The top bit marks an inverted phase and the rest is the size of the gain. Writing 32768
    // replaces the 7 but keeps the mark, and the card gets -32768.
    stored(40) = int32_t(0x80000000u | 7u);
    mixer->WriteVolume(40, 32768, 0);
    EXPECT_EQ(uint32_t(stored(40)), 0x80000000u | 32768u);
    EXPECT_EQ(writes(), (Writes{{40, -32768}}));
    EXPECT_EQ(getVol(int32_t(0x80000000u | 32768u)), -32768);
    EXPECT_EQ(getVol(12345), 12345);
}

TEST_F(MonitoringRules, MonitorSlotMirrorsTheCueBusOnTheMainOutputs)
{
    // Slot 1 plays cue bus 3 on main bus 0, so rows 6 and 7 are repeated on rows 0 and 1 for the
    // same channel.
    setButton(kMainBusButton, 0);
    setButton(kCue1Button, 3);
    mixer->monitorSlot = 1;
    mixer->WriteVolume(317, 1000, 0); // bus 3, row 6, channel 5
    EXPECT_EQ(writes(), (Writes{{317, 1000}, {5, 1000}}));
    recordedCalls().clear();
    // The gain is still stored, so it is there to be sent once the slot no longer holds the main
    // outputs.
    mixer->WriteVolume(5, 777, 0); // the main bus itself is not written
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(stored(5), 777);
    mixer->WriteVolume(369, 2000, 0); // row 7 keeps its parity
    EXPECT_EQ(writes(), (Writes{{369, 2000}, {57, 2000}}));
}

// The main outputs get what was last sent for the cue bus, not what was
// computed: in the write mode "none" nothing is sent, so the cache holds on.
TEST_F(MonitoringRules, SlotMirrorSendsTheValueLastSentForTheCueBus)
{
    setButton(kMainBusButton, 0);
    setButton(kCue1Button, 3);
    mixer->monitorSlot = 1;
    mixer->WriteVolume(317, 1000, 0);
    recordedCalls().clear();
    // The call still reaches the recording card with 2000, but the cache keeps the 1000 sent
    // before, and the mirror reads the cache.
    mixer->writeMode = kWriteNone;
    mixer->WriteVolume(317, 2000, 0);
    // Compares whole calls, since writes() leaves out the write mode.
    EXPECT_EQ(recordedCalls(), (std::vector<HardwareCall>{{HardwareCall::Volume, 317, 2000, kWriteNone},
                                                          {HardwareCall::Volume, 5, 1000, kWriteNone}}));
}

TEST_F(MonitoringRules, SlotMirrorsOnlyOntoOutputsThatExist)
{
    setButton(kCue1Button, 3);
    mixer->monitorSlot = 1;
    // Bus 13 is the last one, rows 26 and 27. Main bus 14 would start at row 28, giving index 28 *
    // 52 + 5 = 1461, past the last cross-point 1455, so the mirror is dropped while the cue bus
    // itself is still written.
    setButton(kMainBusButton, 13);
    mixer->WriteVolume(317, 1000, 0);
    EXPECT_EQ(writes(), (Writes{{317, 1000}, {26 * 52 + 5, 1000}}));
    recordedCalls().clear();
    for (int main : {14, 15}) { // a main bus beyond the outputs, as a file may hold
        setButton(kMainBusButton, main);
        mixer->WriteVolume(317, 1001, 0);
        EXPECT_EQ(writes(), (Writes{{317, 1001}})) << "main " << main;
        recordedCalls().clear();
    }
}

TEST_F(MonitoringRules, SlotWithoutAUsableCueBusIsInactive)
{
    for (int cue : {0, kNoBus}) {
        // Builds a new mixer for each pass, so no cached gain or button state carries over from
        // the one before.
        SetUp();
        setButton(kCue2Button, cue);
        mixer->monitorSlot = 2;
        mixer->WriteVolume(5, 777, 0);
        mixer->WriteVolume(317, 1000, 0);
        // With the slot inactive the main bus write goes out as usual and the cue write has no
        // mirror.
        EXPECT_EQ(writes(), (Writes{{5, 777}, {317, 1000}})) << "cue " << cue;
    }
}

TEST_F(MonitoringRules, MonoAveragesBothSidesOfTheMainBus)
{
    setButton(kMonoButton, 1);
    stored(59) = 0;
    // Channel 7 has 32768 on row 0 and 0 on row 1 (index 59). Both sides get the average, 16384,
    // although only one was written.
    mixer->WriteVolume(7, 32768, 0);
    EXPECT_EQ(writes(), (Writes{{7, 16384}, {59, 16384}}));

    recordedCalls().clear();
    stored(59) = 32767;
    // The sum is -1, and halving it toward zero gives 0; rounding down would send -1 to both
    // sides.
    mixer->WriteVolume(7, int(0x80000000u | 32768u), 0); // -32768 and 32767: -0.5 toward zero
    EXPECT_EQ(writes(), (Writes{{7, 0}, {59, 0}}));

    recordedCalls().clear();
    mixer->WriteVolume(59, 32767, 1);
    EXPECT_EQ(writes(), (Writes{{7, 0}, {59, 0}}));

    recordedCalls().clear();
    mixer->WriteVolume(111, 900, 0); // bus 1 is not mono
    EXPECT_EQ(writes(), (Writes{{111, 900}}));
}

// Either row of the main bus averages the pair that row belongs to, on the
// written channel; the rows around the pair hold other values.
TEST_F(MonitoringRules, MonoAveragesThePairOfTheWrittenRow)
{
    setButton(kMainBusButton, 1); // rows 2 and 3
    setButton(kMonoButton, 1);
    stored(57) = 111;  // row 1
    stored(109) = 1000; // row 2
    stored(213) = 777; // row 4
    stored(110) = 5555; // row 2, the next channel
    stored(160) = 4444; // row 3, the channel before
    // (1000 + 3000) / 2 = 2000. Pairing row 3 with row 4 by mistake would give 1888, and the
    // neighbouring channels would give other values again.
    mixer->WriteVolume(161, 3000, 0); // row 3, channel 5
    EXPECT_EQ(writes(), (Writes{{109, 2000}, {161, 2000}}));
    recordedCalls().clear();
    // Row 3 still holds the 3000 stored above, so the sum is 4001 and the half is cut off to 2000.
    mixer->WriteVolume(109, 1001, 0);
    EXPECT_EQ(writes(), (Writes{{109, 2000}, {161, 2000}}));
}

TEST_F(MonitoringRules, MonoAverageOfFullScaleWordsDoesNotOverflow)
{
    setButton(kMonoButton, 1);
    // The two words add up to more than 32 bits can hold with a sign, yet their average has to
    // come out as the same full-scale value.
    stored(52) = 0x7FFFFFFF;
    mixer->WriteVolume(0, 0x7FFFFFFF, 0);
    EXPECT_EQ(writes(), (Writes{{0, 0x7FFFFFFF}, {52, 0x7FFFFFFF}}));
}

TEST_F(MonitoringRules, SoloSilencesOtherChannelsOnTheMainBusOnly)
{
    // The master button alone silences nothing; it takes effect once a strip carries the solo
    // flag.
    setButton(kSoloMasterButton, 1);
    mixer->WriteVolume(5, 1000, 0);
    EXPECT_EQ(lastWritten(5), 1000) << "no strip soloed";
    strip(3).flags |= kSoloFlag;
    // Indexes 5 and 57 are channel 5 on the two main rows and go silent. Index 109 is the same
    // channel on bus 1, and index 3 is the soloed strip, so both pass.
    mixer->WriteVolume(5, 1000, 0);
    mixer->WriteVolume(57, 1000, 0);
    mixer->WriteVolume(109, 1000, 0);
    mixer->WriteVolume(3, 1000, 0);
    EXPECT_EQ(lastWritten(5), 0);
    EXPECT_EQ(lastWritten(57), 0);
    EXPECT_EQ(lastWritten(109), 1000);
    EXPECT_EQ(lastWritten(3), 1000);
    // Strip 3 keeps its solo flag here, so the master button alone decides that channel 5 is heard
    // again.
    setButton(kSoloMasterButton, 0);
    mixer->WriteVolume(5, 1000, 0);
    EXPECT_EQ(lastWritten(5), 1000);
}

TEST_F(MonitoringRules, TalkbackOnTheCueBus)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.talkbackGain = 0.25f;
    setButton(kCue1Button, 5);
    strip(2).bus = kPseudoBus;
    // The talkback level is 32768 at this position, and the output fader of row 10 halves it to
    // 16384.
    strip(2).pos[kPseudoBus] = 856;
    setOutputFader(10, 856);

    // Off: the microphone is out of every mix, the others are untouched.
    mixer->WriteVolume(522, 9999, 0); // bus 5, row 10, channel 2
    mixer->WriteVolume(2, 9999, 0);
    mixer->WriteVolume(523, 1000, 0);
    // The 9999 passed in for the microphone's own channel is not used: it is sent as 0 on the cue
    // bus and on the main bus.
    EXPECT_EQ(writes(), (Writes{{522, 0}, {2, 0}, {523, 1000}}));

    recordedCalls().clear();
    setButton(kTalkbackButton, 1);
    mixer->WriteVolume(522, 9999, 0); // its level: 0.5 * 32768
    mixer->WriteVolume(2, 9999, 0);
    mixer->WriteVolume(523, 1001, 0);
    mixer->WriteVolume(3, 1001, 0); // not a cue bus
    // The other channel on the cue bus is turned down by the talkback gain, 1001 * 0.25 = 250.25,
    // cut to 250. The main bus keeps its 1001, and the microphone stays out of it.
    EXPECT_EQ(writes(), (Writes{{522, 16384}, {2, 0}, {523, 250}, {3, 1001}}));
}

TEST_F(MonitoringRules, TalkbackReachesEveryCueBus)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.talkbackGain = 0.25f;
    // The pseudo-bus fader is not set here: it stands at 856 from the start, which gives the 16384
    // expected below.
    strip(2).bus = kPseudoBus;
    setButton(kCue1Button, 5);
    setButton(kCue2Button, 6);
    setButton(kCue3Button, 7);
    setButton(kTalkbackButton, 1);
    // Bus 8 is on no cue button and serves as the contrast: the microphone stays silent there and
    // the other channel keeps its full gain.
    for (int bus : {5, 6, 7, 8}) {
        setOutputFader(2 * bus, 856);
        recordedCalls().clear();
        mixer->WriteVolume(2 * bus * 52 + 2, 9999, 0);
        mixer->WriteVolume(2 * bus * 52 + 3, 1000, 0);
        const bool cue = bus != 8;
        EXPECT_EQ(writes(), (Writes{{2 * bus * 52 + 2, cue ? 16384 : 0}, {2 * bus * 52 + 3, cue ? 250 : 1000}}))
            << "bus " << bus;
    }
}

// A microphone's level is its strip's pseudo-bus fader under the output
// fader of the row: not the fader of another bus, nor the saved level.
TEST_F(MonitoringRules, MicrophoneLevelsComeFromTheirPseudoBusFaders)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.listenbackInput = 4;
    setButton(kCue1Button, 5);
    // This one button opens both microphones: talkback toward the cue buses and listenback toward
    // the main bus.
    setButton(kTalkbackButton, 1);
    for (int mic : {2, 4}) {
        strip(mic).bus = kPseudoBus;
        strip(mic).pos[kPseudoBus] = 1096;
        // Positions 300 and 500 are decoys on the main and cue buses. Reading either in place of
        // the pseudo-bus fader would change the expected levels.
        strip(mic).pos[0] = 300;
        strip(mic).pos[5] = 500;
    }
    setOutputFader(10, 856); // bus 5
    setOutputFader(11, 1096);
    setOutputFader(0, 1096); // bus 0, the main bus
    setOutputFader(1, 856);
    mixer->WriteVolume(10 * 52 + 2, 1, 0);
    mixer->WriteVolume(11 * 52 + 2, 1, 0);
    mixer->WriteVolume(4, 1, 0);
    mixer->WriteVolume(52 + 4, 1, 0);
    // Both microphones stand at 65536, so the output fader alone makes the difference: 856 halves
    // it to 32768 and 1096 passes it whole.
    EXPECT_EQ(writes(), (Writes{{10 * 52 + 2, 32768}, {11 * 52 + 2, 65536}, {4, 65536}, {52 + 4, 32768}}));
}

TEST_F(MonitoringRules, TalkbackFactorIsAppliedInSinglePrecision)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.talkbackGain = 1.0f;
    setButton(kCue1Button, 5);
    setButton(kTalkbackButton, 1);
    // Single-precision values are 2 apart from here on, so the word becomes 16777216 even under a
    // factor of 1. Double arithmetic would keep the odd value.
    mixer->WriteVolume(523, 16777217, 0); // 2^24 + 1 has no single-precision form
    EXPECT_EQ(writes(), (Writes{{523, 16777216}}));
}

// 1000 x 0.01f is 10 in single precision and 9.99999978 in double.
TEST_F(MonitoringRules, ListenbackAndDimFactorsAreAppliedInSinglePrecision)
{
    mixer->monitor.listenbackInput = 4;
    mixer->monitor.listenbackGain = 0.01f;
    mixer->monitor.mainDimGain = 0.01f;
    setButton(kTalkbackButton, 1);
    mixer->WriteVolume(57, 1000, 0);
    // Switching talkback off takes the listenback factor away, so the second write shows the dim
    // factor alone.
    setButton(kTalkbackButton, 0);
    setButton(kDimButton, 1);
    mixer->WriteVolume(5, 1000, 0);
    EXPECT_EQ(writes(), (Writes{{57, 10}, {5, 10}}));
}

TEST_F(MonitoringRules, ListenbackOnTheMainBus)
{
    mixer->monitor.listenbackInput = 4;
    mixer->monitor.listenbackGain = 0.5f;
    strip(4).bus = kPseudoBus;
    strip(4).pos[kPseudoBus] = 1096;
    setOutputFader(1, 856);
    setButton(kTalkbackButton, 1);
    // The 1 passed in is replaced by the microphone's own level, which row 1's output fader
    // halves.
    mixer->WriteVolume(56, 1, 0);    // row 1, channel 4: 65536 * 0.5
    mixer->WriteVolume(57, 1001, 0); // another channel of the main bus
    // Index 108 is row 2, channel 4. Listenback belongs to the main bus, so the microphone is
    // silenced on bus 1 while the channel beside it passes unchanged.
    mixer->WriteVolume(108, 1001, 0); // the microphone on bus 1
    mixer->WriteVolume(109, 1001, 0);
    EXPECT_EQ(writes(), (Writes{{56, 32768}, {57, 500}, {108, 0}, {109, 1001}}));
}

TEST_F(MonitoringRules, DimActsOnTheMainBus)
{
    setButton(kDimButton, 1);
    mixer->WriteVolume(5, 1000, 0);
    mixer->WriteVolume(109, 1000, 0);
    EXPECT_EQ(writes(), (Writes{{5, 0}, {109, 1000}})) << "a dim slider at 0 mutes";
    recordedCalls().clear();
    mixer->monitor.mainDimGain = 0.5f;
    // 1001 * 0.5 = 500.5, cut to 500.
    mixer->WriteVolume(5, 1001, 0);
    EXPECT_EQ(writes(), (Writes{{5, 500}}));
}

// Each microphone's channel shows the order: talkback sets the talkback
// level, listenback scales it, dim scales both; the listenback channel's
// level is set after talkback scaled its zero, and dim scales it last.
TEST_F(MonitoringRules, TalkThenListenThenDimOnACueBusThatIsTheMainBus)
{
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.talkbackGain = 0.5f;
    mixer->monitor.listenbackInput = 4;
    mixer->monitor.listenbackGain = 0.25f;
    mixer->monitor.mainDimGain = 0.125f;
    strip(2).bus = kPseudoBus; // level 32768
    strip(4).bus = kPseudoBus;
    strip(4).pos[kPseudoBus] = 1096; // level 65536
    setOutputFader(0, 856);
    // Puts cue 1 on bus 0, which is also the main bus, so the talkback, listenback and dim rules
    // all meet on the same cross-points.
    setButton(kCue1Button, 0);
    setButton(kTalkbackButton, 1);
    setButton(kDimButton, 1);
    mixer->WriteVolume(3, 1000, 0);
    mixer->WriteVolume(2, 9999, 0);
    mixer->WriteVolume(4, 9999, 0);
    // Channel 3: 1000 * 0.5 * 0.25 * 0.125 = 15.6, cut to 15. Channel 2: 32768 halved by the
    // output fader is 16384, then * 0.25 * 0.125 = 512. Channel 4: 65536 halved is 32768, and only
    // dim follows, giving 4096. Any other order would change the last two.
    EXPECT_EQ(writes(), (Writes{{3, 15}, {2, 512}, {4, 4096}}));
}

TEST_F(MonitoringRules, MuteStateOneSilencesStateTwoDoesNot)
{
    mixer->WriteVolume(300, 4000, 2);
    mixer->WriteVolume(301, 4000, 1);
    EXPECT_EQ(writes(), (Writes{{300, 4000}, {301, 0}}));
    // Muting affects what is sent and not what is stored, so a later resend can bring the gain
    // back.
    EXPECT_EQ(stored(301), 4000);
}

TEST_F(MonitoringRules, BusResendsWriteStoredWordsWithEachStripsMuteState)
{
    // A different word in each cross-point, so a resend that took the wrong index would show in
    // its value.
    for (int i = 0; i < kCrossPoints; i++)
        stored(i) = i + 1;
    strip(7).muteState = 1;
    mixer->UpdateOutputBus(2);
    auto all = writes();
    ASSERT_EQ(all.size(), 104u);
    for (int k = 0; k < 104; k++) {
        // Bus 2 is rows 4 and 5, which start at 4 * 52 = 208 and hold 104 cross-points. Channel 7
        // is muted in both rows, at 215 and 267.
        const int i = 208 + k;
        EXPECT_EQ(all[k], std::make_pair(i, i % 52 == 7 ? 0 : i + 1));
    }
    recordedCalls().clear();
    // Buses run from 0 to 13; numbers on either side send nothing.
    mixer->UpdateOutputBus(14);
    mixer->UpdateOutputBus(-1);
    EXPECT_TRUE(recordedCalls().empty());
    mixer->UpdateAll();
    all = writes();
    ASSERT_EQ(all.size(), 1456u);
    EXPECT_EQ(all.front().first, 0);
    EXPECT_EQ(all.back().first, 1455);
}

TEST_F(MonitoringRules, ButtonStatesStartAsANewWindowsAndGetBusIndexReadsThem)
{
    EXPECT_EQ(mixer->GetBusIndex(kMainBusButton), 0);
    EXPECT_EQ(mixer->GetBusIndex(kCue1Button), 1);
    EXPECT_EQ(mixer->GetBusIndex(kCue2Button), 2);
    EXPECT_EQ(mixer->GetBusIndex(kCue3Button), 3);
    EXPECT_EQ(mixer->GetBusIndex(kMainMixSlotButton), 1);
    EXPECT_EQ(mixer->GetBusIndex(kFirstCardButton), 1);
    EXPECT_EQ(mixer->GetBusIndex(kFirstCardButton + 1), 0);
    // The constructor's argument selects the card, so this window has the second card button lit
    // where the fixture's window has the first.
    MixerWindow second(1);
    EXPECT_EQ(second.GetBusIndex(kFirstCardButton + 1), 1);
    EXPECT_EQ(second.GetBusIndex(kFirstCardButton), 0);
}

TEST_F(MonitoringRules, InputPopupPositions)
{
    // Eight shown strips fill places 0 to 7, and place 8 stands for no input, whose number is 26.
    for (int s = 0; s < 8; s++)
        strip(s).shown = 1;
    const struct {
        int n, input;
    } toInput[] = {{0, 0}, {3, 3}, {7, 7}, {8, 26}, {-1, 26}};
    for (const auto& c : toInput)
        EXPECT_EQ(mixer->InputToIndex(c.n), c.input) << c.n;
    // Numbers outside the list go to the nearer end: -4 to the first place and 40 to the "no
    // input" place.
    const struct {
        int input, place;
    } toPlace[] = {{26, 8}, {5, 5}, {0, 0}, {-4, 0}, {40, 8}};
    for (const auto& c : toPlace)
        EXPECT_EQ(mixer->IndexToInput(c.input), c.place) << c.input;
    // Hiding strip 1 closes the gap: place 1 is now input 2, and input 5 moves up to place 4.
    strip(1).shown = 0;
    EXPECT_EQ(mixer->InputToIndex(1), 2);
    EXPECT_EQ(mixer->IndexToInput(5), 4);
}

TEST(MonitorSettings, NewMixDefaults)
{
    MONITOR_SETTINGS monitor;
    // Fills the settings with a non-zero pattern first, so a checked field that the defaults left
    // alone would not pass as zero by luck.
    std::memset(&monitor, 0x5A, sizeof monitor);
    SetMonitorDefaults(monitor);
    EXPECT_EQ(monitor.talkbackInput, 26);
    EXPECT_EQ(monitor.listenbackInput, 26);
    EXPECT_EQ(monitor.talkbackLevel, 856);
    EXPECT_EQ(monitor.listenbackLevel, 856);
    EXPECT_EQ(monitor.bankOffset, 0);
    EXPECT_EQ(monitor.panLaw, 0);
    EXPECT_EQ(monitor.talkbackGain, 0.0f);
    EXPECT_EQ(monitor.mainDimGain, 0.0f);
    for (int32_t word : monitor.reserved)
        EXPECT_EQ(word, 0);
}
