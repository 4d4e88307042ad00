// The mixer window as an object: what it reads at construction, showing and
// hiding, check marks, submix view, and its end.
#include "MixerFixture.h"

#include "carbon/MenuRef.h"
#include "mixer/shell/Preferences.h"

#include <QAction>
#include <QMenu>

#include <cstring>

using namespace mixertest;

namespace {

// Exercises one mixer window from construction to destruction on a driver with a single simulated
// card. Preferences are written before makeWindow, because construction reads them, and the tests
// then call DrawWindow, HideWindow, CheckMenu or SetBusMode and inspect the public fields and
// stored keys that result. Sentinel values reveal whether a call did work again or returned early.
// Menu marks are looked up by command in the loaded menu bar, where a command that is not found
// counts as unchecked. Globals such as LinkFaders outlive the window, so tests that set them put
// them back.
bool checked(UInt32 command)
{
    MenuRef menu = nullptr;
    MenuItemIndex index = 0;
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &index) != noErr)
        return false;
    return tw::qmenuOf(menu)->actions()[index - 1]->isChecked();
}

} // namespace

class Window : public MixerFixture {
protected:
    // The -3 dB sine on input 1 makes inputPeak[1] nonzero after any meter read, so a zero there
    // proves that no read took place.
    void SetUp() override { startDriver(oneCard(0, R"(,"signals":{"in1":"sine:-3"})")); }
};

TEST_F(Window, ConstructionReadsTheWindowPreferencesAndPresetNames)
{
    WriteReg("Ignore Position", -1);
    WriteReg("Link Faders", 1);
    // The number in the key is the index into presetNames, and the part in brackets is the card's
    // name. Preset 3 has no key here and so ends up empty.
    WriteReg("Preset 2 (Desk)", "Drums");
    makeWindow();
    EXPECT_EQ(IgnorePosition, 0) << "a stored -1 counts as 0";
    EXPECT_EQ(LinkFaders, 1);
    EXPECT_STREQ(mixer->presetNames[2], "Drums");
    EXPECT_STREQ(mixer->presetNames[3], "");
    EXPECT_EQ(mixer->numCards, 1);
    EXPECT_EQ(mixer->hidden, 1);
    EXPECT_EQ(mixer->matrix->hidden, 1);
    EXPECT_EQ(mixer->selectedStrip, -1);
    EXPECT_EQ(mixer->copySource, -1);
    EXPECT_EQ(mixer->pasteTarget, -1);
    EXPECT_TRUE(strip(25).shown) << "laid out while hidden";
    EXPECT_EQ(mixer->matrix->mixer, mixer.get());
    WriteReg("Link Faders", 0);
    WriteReg("Preset 2 (Desk)", "");
    LinkFaders = 0;
}

TEST_F(Window, ShowingLaysOutSizesAndReadsTheMetersOnce)
{
    makeWindow();
    ASSERT_TRUE(mixer->levels.cardType == 0 && mixer->levels.inputPeak[1] == 0);
    // Larger than the document on purpose: showing must cut the client height to the three rows,
    // 253 + 253 + 208 = 714. The width of 1008 comes from 28 output strips of 36 pixels.
    mixer->clientWidth = 2000;
    mixer->clientHeight = 2000;
    mixer->DrawWindow();
    EXPECT_EQ(mixer->hidden, 0);
    EXPECT_TRUE(IsWindowVisible(mixer->window));
    EXPECT_EQ(mixer->docWidth, 1008);
    EXPECT_EQ(mixer->clientHeight, 714);
    EXPECT_NE(mixer->levels.inputPeak[1], 0u);
    EXPECT_EQ(ReadReg("Mixer (Desk)"), 1);
    // Shown already: only brought to the front.
    mixer->docWidth = 5;
    // With docWidth at 5 and the meters zeroed, a second layout or a second meter read would
    // overwrite one of them.
    mixer->levels = {};
    mixer->DrawWindow();
    EXPECT_EQ(mixer->docWidth, 5);
    EXPECT_EQ(mixer->levels.inputPeak[1], 0u);
}

TEST_F(Window, AFailedCardIsShownWithoutAMeterRead)
{
    makeWindow();
    // The flag is set after construction, so it affects just the showing. The input signal is
    // still running, which makes the zero peak below meaningful.
    mixer->hardware.failed = 1;
    mixer->DrawWindow();
    EXPECT_EQ(mixer->hidden, 0);
    EXPECT_EQ(mixer->levels.inputPeak[1], 0u);
}

TEST_F(Window, HidingStoresTheWindowKeyAndIgnoresAHiddenWindow)
{
    makeWindow();
    mixer->DrawWindow();
    mixer->HideWindow();
    EXPECT_EQ(mixer->hidden, 1);
    EXPECT_FALSE(IsWindowVisible(mixer->window));
    EXPECT_EQ(ReadReg("Mixer (Desk)"), 0);
    char last[kRegStringSize];
    ReadReg("last window", last);
    EXPECT_STREQ(last, "Mixer (Desk)") << "the last visible window of all cards";
    // Showing stores 1 and hiding stores 0, so a 7 that survives proves the second HideWindow
    // wrote nothing at all.
    WriteReg("Mixer (Desk)", 7);
    mixer->HideWindow();
    EXPECT_EQ(ReadReg("Mixer (Desk)"), 7) << "a hidden window does nothing";
}

// The save depends on the matrix window's hidden flag at the moment the mixer window is hidden.
// Both hides are otherwise alike: with the flag at 0 no file appears, with 1 it does.
TEST_F(Window, HidingTheLastShownWindowOfTheCardSavesItsDefaultMix)
{
    makeWindow();
    const std::filesystem::path mix = tw::userConfigFolder() + "/Tidewell DSP/default1.mix";
    mixer->DrawWindow();
    mixer->matrix->hidden = 0; // its matrix window is shown
    mixer->HideWindow();
    EXPECT_FALSE(std::filesystem::exists(mix));
    mixer->DrawWindow();
    mixer->matrix->hidden = 1;
    mixer->HideWindow();
    ASSERT_TRUE(std::filesystem::exists(mix));
    EXPECT_EQ(std::filesystem::file_size(mix), 17664u);
}

TEST_F(Window, CheckMarksFollowTheViewsAndSwitches)
{
    // The menu bar must be loaded before the marks are set, since the lookup by command searches
    // it.
    ASSERT_EQ(SetMenuBarFromNib(nibRef, CFSTR("MenuBar")), noErr);
    makeWindow();
    mixer->showPlaybacks = 0;
    mixer->submixView = 1;
    LinkFaders = 1;
    EnableMidi = 1;
    mixer->CheckMenu();
    EXPECT_TRUE(checked('inpu'));
    EXPECT_FALSE(checked('play'));
    EXPECT_TRUE(checked('outp'));
    EXPECT_TRUE(checked('subm'));
    EXPECT_FALSE(checked('igno'));
    EXPECT_TRUE(checked('link'));
    EXPECT_TRUE(checked('emid'));
    EXPECT_FALSE(checked('dmid'));
    // The window has not been shown yet, so its own entry is still unmarked although CheckMenu has
    // run.
    EXPECT_FALSE(checked('mixe'));
    EXPECT_FALSE(checked('matx'));
    mixer->DrawWindow();
    EXPECT_TRUE(checked('mixe')) << "showing runs the view change, which sets the marks";
    LinkFaders = 0;
    EnableMidi = 0;
}

TEST_F(Window, SubmixViewShowsOneBusOnEveryChannelStrip)
{
    makeWindow();
    show();
    // Bus 3 is the strip's own choice and 6 the submix bus. Different fader values on the two show
    // that switching changes which position is used and copies neither.
    strip(4).bus = 3;
    strip(4).pos[3] = 400;
    strip(4).pos[6] = 700;
    strip(30).bus = 1;
    mixer->submixBus = 6;
    mixer->submixView = 1;
    mixer->SetBusMode();
    EXPECT_EQ(strip(4).bus, 6);
    // The strip's own bus is parked in otherBus while the submix view is on, and leaving the view
    // brings it back from there. Losing it would leave every strip on the submix bus.
    EXPECT_EQ(strip(4).otherBus, 3);
    EXPECT_EQ(strip(4).pos[6], 700) << "each bus keeps its own fader";
    EXPECT_EQ(strip(30).bus, 6);
    mixer->submixView = 0;
    mixer->SetBusMode();
    EXPECT_EQ(strip(4).bus, 3);
    EXPECT_EQ(strip(30).bus, 1);
    EXPECT_EQ(strip(4).pos[3], 400);
}

TEST_F(Window, ItsTimerEndsWithIt)
{
    makeWindow();
    show();
    firstTick();
    EXPECT_EQ(mixer->ticks, 1);
    // The global entry is cleared before the window is destroyed, so it never points at a dead
    // object. The earlier first tick shows that the timer was really running, which gives the zero
    // below its meaning.
    gMixerWindow[0] = nullptr;
    mixer.reset();
    EXPECT_EQ(tick(5), 0);
}
