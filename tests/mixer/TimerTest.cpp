// The window's 30 ms tick on a driven clock: meters every tick, blink every
// 8, speed watch every 16, lock watch every 32, and what a hidden window or a
// failed card leaves out.
#include "MixerFixture.h"

#include "deviceif/notifier.h"
#include "mixer/remote/MidiHub.h"

#include <cstring>
#include <nlohmann/json.hpp>

using namespace mixertest;

namespace {

// Moves a simulated clock forward and checks which of the window's periodic jobs ran at which tick
// count. The tests zero the meter block, empty the driver log or set a button state first, then
// advance an exact number of ticks, so a job that ran leaves a trace and one that was skipped
// leaves none. The tick counter goes on in a hidden window, so jobs keep their phase; the expected
// numbers count from firstTick, which brings it to 1. Comparing the whole block with zeros detects
// a meter read on any channel.
bool blockIsZero(const PEAK_RMS_LEVEL& block)
{
    static const PEAK_RMS_LEVEL zero = {};
    return std::memcmp(&block, &zero, sizeof block) == 0;
}

} // namespace

class Tick : public MixerFixture {
protected:
    // The window stays hidden until a test calls show, which is how the tests of hidden windows
    // get their state.
    void card(int type, const std::string& extra = "")
    {
        startDriver(oneCard(type, extra));
        makeWindow();
    }
    // FIFO gain words (not record outputs) and record-output words since the
    // last call.
    std::pair<int, int> fifoWrites()
    {
        // The upper 16 bits of a FIFO word hold its address, and addresses from 0x7E0 up are
        // record outputs. A word of 0x07E00000 is thus a record, 0x07DF0000 a gain. Reading also
        // clears the log, so two calls in a row never count a word twice.
        int gains = 0, records = 0;
        for (const auto& entry : driver->ctl({"log", "--card", "0", "--clear"}))
            if (entry["kind"] == "fifo")
                ++((entry["word"].get<uint32_t>() >> 16) >= 0x7E0 ? records : gains);
        return {gains, records};
    }
};

TEST_F(Tick, FirstAfterATenthOfASecondThenEveryThirtyMilliseconds)
{
    card(0);
    // One millisecond short of the initial delay. The same pattern, 29 of 30, then checks the
    // shorter interval.
    clock.advance(99 * kMillisecond);
    tw::runDueEventLoopTimers();
    EXPECT_EQ(mixer->ticks, 0);
    clock.advance(1 * kMillisecond);
    tw::runDueEventLoopTimers();
    EXPECT_EQ(mixer->ticks, 1);
    clock.advance(29 * kMillisecond);
    tw::runDueEventLoopTimers();
    EXPECT_EQ(mixer->ticks, 1);
    tick(10);
    EXPECT_EQ(mixer->ticks, 11);
}

TEST_F(Tick, MetersEveryTickOnlyWhileShown)
{
    card(0, R"(,"signals":{"in0":"sine:-12"})");
    firstTick();
    EXPECT_TRUE(blockIsZero(mixer->levels)) << "hidden: no meter read";
    EXPECT_EQ(strip(0).meterTicks, 0);
    show();
    for (int t = 1; t <= 5; ++t) {
        // Cleared in each round, so every single tick has to fill the block again and an old
        // reading cannot pass for a new one.
        mixer->levels = {};
        tick();
        EXPECT_FALSE(blockIsZero(mixer->levels)) << t;
    }
    // Levels are kept as positive decibels below full scale, so a -12 dB sine reads as 12.
    EXPECT_NEAR(strip(0).peakLevel, 12.0, 0.1);
    mixer->HideWindow();
    mixer->levels = {};
    const int meterTicks = strip(0).meterTicks;
    tick(40);
    EXPECT_TRUE(blockIsZero(mixer->levels));
    EXPECT_EQ(strip(0).meterTicks, meterTicks);
    // 1 first tick, 5 while shown and 40 while hidden.
    EXPECT_EQ(mixer->ticks, 46) << "the tick itself goes on";
}

TEST_F(Tick, AFailedCardReadsNoMeters)
{
    card(0, R"(,"signals":{"in0":"sine:-12"})");
    show();
    firstTick();
    // Set after the first tick, so the card fails while the window is already open and metering.
    mixer->hardware.failed = 1;
    mixer->levels = {};
    tick(3);
    EXPECT_TRUE(blockIsZero(mixer->levels));
}

TEST_F(Tick, StoreModeAndAModifiedPresetBlinkEveryEightTicks)
{
    card(0);
    show();
    firstTick(); // tick 1
    mixer->storeMode = 1;
    // Presets count from 1 here and their buttons start at index 6, so preset 3 is button 3 + 5 =
    // 8. Button 14 is the store button.
    mixer->currentPreset = 3;
    tick(6); // tick 7
    EXPECT_EQ(mixer->buttons[14].state, 0);
    tick(); // 8
    EXPECT_EQ(mixer->buttons[14].state, 1);
    // At tick 8 the store button goes from 0 to 1. The current preset gets the opposite of the old
    // 0, while the other presets get the old 0 itself. At tick 16 the old state is 1, so button 8
    // goes dark and button 6 lights up.
    EXPECT_EQ(mixer->buttons[8].state, 1) << "the current preset opposite the store button's old state";
    EXPECT_EQ(mixer->buttons[6].state, 0);
    EXPECT_EQ(mixer->buttons[13].state, 0);
    tick(8); // 16
    EXPECT_EQ(mixer->buttons[14].state, 0);
    EXPECT_EQ(mixer->buttons[8].state, 0);
    EXPECT_EQ(mixer->buttons[6].state, 1);

    // Outside store mode the blinking is confined to the current preset and depends on modified.
    // It is a plain toggle of the button, so the phase is taken from its present state.
    mixer->storeMode = 0;
    mixer->modified = 1;
    const int state = mixer->buttons[8].state;
    tick(7);
    EXPECT_EQ(mixer->buttons[8].state, state);
    tick(); // 24
    EXPECT_EQ(mixer->buttons[8].state, !state);
    mixer->modified = 0;
    tick(8);
    EXPECT_EQ(mixer->buttons[8].state, !state) << "an unmodified preset does not blink";
}

TEST_F(Tick, ASpeedChangeIsLaidOutAtTheNextSixteenthTick)
{
    card(0);
    show();
    ASSERT_EQ(mixer->docWidth, 1008);
    firstTick(); // tick 1
    driver->ctl({"set", "0", "rate=96000"});
    tick(14); // 15
    // Two fields keep the speed: the meter read updates reportedSpeedMode at once, while speedMode
    // and the layout wait for the watch. At the higher rate 576 / 36 = 16 strips remain across.
    EXPECT_EQ(mixer->docWidth, 1008);
    EXPECT_EQ(mixer->hardware.reportedSpeedMode, 1) << "the meter reads see the new speed at once";
    tick(); // 16
    EXPECT_EQ(mixer->hardware.speedMode, 1);
    EXPECT_EQ(mixer->docWidth, 576);
    EXPECT_EQ(mixer->clientWidth, 576) << "the whole width was shown, so it follows";
    EXPECT_FALSE(strip(5).shown);
}

TEST_F(Tick, AHiddenWindowKeepsItsLayoutUntilShown)
{
    card(0);
    firstTick();
    driver->ctl({"set", "0", "rate=96000"});
    // Passes ticks 16 and 32, both of which would have taken over the new speed in a shown window.
    tick(40);
    EXPECT_EQ(mixer->hardware.speedMode, 0) << "the speed watch waits for a shown window";
}

TEST_F(Tick, EveryStableLinkResendsTheWholeMatrixOnce)
{
    card(0);
    // Throws away the words written while the card was opened, so the counts below belong to the
    // ticks.
    fifoWrites();
    strip(52 + 3).flags = kRecordFlag;
    firstTick();  // 1
    tick(62);     // 63: polls at opening, at loading the default mix and at 32
    EXPECT_EQ(fifoWrites(), std::make_pair(0, 0));
    tick();       // 64: the fourth poll that sees the link
    EXPECT_EQ(mixer->lockSent, 1);
    // 52 sources times 28 outputs make 1456 gains. They are sent although none has changed,
    // because the normal path sends just the differences.
    EXPECT_EQ(fifoWrites(), std::make_pair(1456, 26)) << "every gain forced out, and the record outputs";
    tick(64);
    EXPECT_EQ(fifoWrites(), std::make_pair(0, 0)) << "once per stable link";

    driver->ctl({"set", "0", "link=down"});
    tick(32); // 160
    // A lost link clears lockSent, which arms the resend for the next stable link.
    EXPECT_EQ(mixer->lockSent, 0);
    driver->ctl({"set", "0", "link=up"});
    tick(32 * 3); // 256: polls 192, 224, 256 see it again
    EXPECT_EQ(fifoWrites(), std::make_pair(0, 0));
    // After the loss the count of good polls starts again from zero. The two early polls from
    // opening and loading do not recur, so it takes four full periods: 192, 224, 256 and 288.
    tick(32); // 288
    EXPECT_EQ(fifoWrites(), std::make_pair(1456, 26));
    EXPECT_EQ(mixer->ticks, 288);
}

TEST_F(Tick, TheLockWatchRunsWhileHidden)
{
    card(2);
    fifoWrites();
    firstTick();
    tick(95); // 96
    EXPECT_EQ(mixer->lockSent, 1);
    int registers = 0;
    // This card logs gains as register entries, not FIFO words, and 26 rows times 52 sources make
    // 1352.
    for (const auto& entry : driver->ctl({"log", "--card", "0", "--clear"}))
        registers += entry["kind"] == "register";
    EXPECT_EQ(registers, 1352) << "each of the 1352 gains of rows 0 to 25 sends its register pair";
}

TEST_F(Tick, ADriverThatWentAwayEndsTheTickAtOnce)
{
    card(0, R"(,"signals":{"in0":"sine:-12"})");
    show();
    notifier watch;
    // The global refers to a local object and is reset before the checks. While removed is set,
    // the tick counts itself and then leaves before the meters and the blink.
    resetHandler = &watch;
    watch.removed = 1;
    mixer->levels = {};
    // Store mode would flip button 14 at tick 8, the last tick run here, so a button still at 0
    // shows that the blink was left out.
    mixer->storeMode = 1;
    firstTick();
    tick(7);
    resetHandler = nullptr;
    EXPECT_EQ(mixer->ticks, 8);
    EXPECT_TRUE(blockIsZero(mixer->levels));
    EXPECT_EQ(mixer->buttons[14].state, 0) << "no blink after the quit";
}

TEST_F(Tick, TheSurfaceLcdIsFlushedEveryEighthTickEvenWhileHidden)
{
    card(0);
    MidiHub hub(nullptr);
    midiHub = &hub;
    hub.connected = 1;
    LCDSupport = 1;
    // Lengths 1 to 15 are sent and set to 0. An empty cell stays 0, and 16 is out of range and
    // must be left alone, which is why the third cell keeps its value.
    const uint32_t queued[kLcdQueueCells] = {3, 15, 16, 0, 6, 1, 9, 2};
    std::memcpy(hub.lcdQueueLength, queued, sizeof queued);
    firstTick();
    tick(6); // 7
    EXPECT_EQ(std::memcmp(hub.lcdQueueLength, queued, sizeof queued), 0);
    tick(); // 8
    const uint32_t flushed[kLcdQueueCells] = {0, 0, 16, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(hub.lcdQueueLength, flushed, sizeof flushed), 0) << "a cell of 16 bytes is no message";

    // The same queued length survives ticks 16 and 24, each of which lacks one of the two
    // conditions, and goes out at 32 once both hold. A blocked flush therefore keeps the message
    // and does not drop it.
    hub.lcdQueueLength[0] = 4;
    LCDSupport = 0;
    tick(8);
    EXPECT_EQ(hub.lcdQueueLength[0], 4u) << "without LCD support";
    LCDSupport = 1;
    hub.connected = 0;
    tick(8);
    EXPECT_EQ(hub.lcdQueueLength[0], 4u) << "without a connected surface";
    hub.connected = 1;
    tick(8);
    EXPECT_EQ(hub.lcdQueueLength[0], 0u);
    midiHub = nullptr;
    LCDSupport = 0;
}
