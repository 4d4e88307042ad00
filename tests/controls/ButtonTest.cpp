// The panel: hit tests, the masters' frames, toggles, presets with store and
// blink, monitor slots, the bus pop-ups, renaming and the preset help tags.
#include "ControlsFixture.h"

#include "mixer/remote/MidiHub.h"
#include "mixer/shell/CTip.h"

using namespace controlstest;

class Panel : public ControlsFixture {};

TEST_F(Panel, HitTestsIncludeTheRightAndBottomEdges)
{
    open(2);
    for (int n : {0, 1, 5, 14, 17, 18, 25, 28}) {
        // The last two entries used from bxy are the width and height. The edges at l + width and
        // t + height still belong to the button, so it takes one pixel more each way than its
        // size.
        const int l = buttonX(n), t = buttonY(n), r = l + bxy[n][2], b = t + bxy[n][3];
        button& k = mixer->buttons[n];
        EXPECT_TRUE(k.in_rect(short(l), short(t))) << n;
        EXPECT_TRUE(k.in_rect(short(r), short(b))) << n;
        EXPECT_FALSE(k.in_rect(short(l - 1), short(t))) << n;
        EXPECT_FALSE(k.in_rect(short(r + 1), short(b))) << n;
        EXPECT_FALSE(k.in_rect(short(l), short(t - 1))) << n;
        EXPECT_FALSE(k.in_rect(short(r), short(b + 1))) << n;
    }
    // A click on the bottom-right corner pressed the toggle.
    mixer->MouseDown(buttonX(23) + 13, buttonY(23) + 13);
    EXPECT_EQ(mixer->buttons[23].state, 1);
    // Button 23 reaches to offset 13. A hit here would flip the toggle back to 0, so a state that
    // stays 1 proves the miss.
    mixer->MouseDown(buttonX(23) + 14, buttonY(23) + 13);
    EXPECT_EQ(mixer->buttons[23].state, 1) << "one pixel beyond";
}

TEST_F(Panel, MastersShowTheirSecondFrameWhenNoStripIsMutedOrSoloed)
{
    open(2);
    // The frame is the one expected while the master is on: 0 when a strip has the matching flag,
    // 1 when none has.
    const struct {
        int master;
        bool stripFlagged;
        int frame;
    } cases[] = {{0, false, 1}, {0, true, 0}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        button& master = mixer->buttons[c.master];
        master.state = 0;
        // Assigns the whole flags word, which also clears what the case before left on the strip.
        // Master 0 looks for muted strips, master 1 for soloed ones.
        strip(7).flags = c.stripFlagged ? (c.master == 0 ? kMuteFlag : kSoloFlag) : 0;
        pressButton(c.master);
        EXPECT_EQ(master.state, 1);
        EXPECT_TRUE(buttonDrawn(c.master, c.frame)) << c.master << " " << c.stripFlagged;
        pressButton(c.master);
        EXPECT_EQ(master.state, 0);
        // A frame of -1 stands for the button's look when it is not pressed.
        EXPECT_TRUE(buttonDrawn(c.master, -1)) << "off";
    }
}

TEST_F(Panel, FiveButtonsShowTheirStoredStateOnTheSurfacesLeds)
{
    open(2);
    MidiHub hub(midi_callback);
    // The global points at a local hub, so it is set back to null at the end, before the hub is
    // destroyed.
    midiHub = &hub;
    gCard = 0;
    const struct {
        int button, note;
    } leds[] = {{kMuteMasterButton, 44}, {kSoloMasterButton, 43}, {kTalkbackButton, 94}, {kDimButton, 93},
                {kMonoButton, 42}};
    for (const auto& led : leds) {
        // Starts from off, so the first press is the one that lights the LED and the second puts
        // it out.
        mixer->buttons[led.button].state = 0;
        pressButton(led.button);
        // The cached message holds the status 0x90 in its low byte, the note above it and the
        // velocity above that. Note 44 is 0x2C, so on is 0x7F2C90 and off, with velocity 0, is
        // 0x2C90.
        EXPECT_EQ(hub.noteCache[led.note], 0x7F0090u | unsigned(led.note) << 8) << "on: button " << led.button;
        pressButton(led.button);
        EXPECT_EQ(hub.noteCache[led.note], 0x90u | unsigned(led.note) << 8) << "off: button " << led.button;
    }
    // The mute master on with no strip muted: the second frame, yet the LED
    // shows the master on.
    pressButton(kMuteMasterButton);
    EXPECT_TRUE(buttonDrawn(kMuteMasterButton, 1));
    EXPECT_EQ(hub.noteCache[44], 0x7F2C90u);
    midiHub = nullptr;
}

TEST_F(Panel, MuteMasterRewritesEveryGainUnderItsState)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(4).move_slider1(856, true); // 16384 on output row 0
    // Sets the flag without a click, so nothing is recomputed until the mute master is pressed.
    strip(4).flags |= kMuteFlag;
    writes();
    ASSERT_EQ(cardGain(4), 16384) << "muted while the master is off: heard";
    pressButton(kMuteMasterButton);
    EXPECT_EQ(strip(4).muteState, 1);
    EXPECT_EQ(cardGain(4), 0);
    // Muting changes what the card is sent and not the stored matrix, which is why releasing the
    // master can bring 16384 back.
    EXPECT_EQ(mixer->hardware.gainMatrix[4], 16384) << "the stored gain stays";
    mixer->KeyDown('m');
    EXPECT_EQ(mixer->buttons[kMuteMasterButton].state, 0) << "M flips the mute master";
    EXPECT_EQ(cardGain(4), 16384);
}

TEST_F(Panel, RowTogglesRelayTheWindow)
{
    open(2);
    ASSERT_EQ(mixer->docHeight, 714);
    pressButton(3);
    EXPECT_EQ(mixer->showPlaybacks, 0);
    // The window loses 714 - 461 = 253 pixels with the playback row and gets them back when the
    // row returns.
    EXPECT_EQ(mixer->docHeight, 461);
    EXPECT_TRUE(buttonDrawn(3, -1));
    pressButton(3);
    EXPECT_EQ(mixer->showPlaybacks, 1);
    EXPECT_EQ(mixer->docHeight, 714);
    EXPECT_TRUE(buttonDrawn(3, 0));
    pressButton(5);
    EXPECT_EQ(mixer->submixView, 1);
    EXPECT_TRUE(buttonDrawn(5, 0));
}

TEST_F(Panel, HalvesThatAreNotLiveIgnoreClicks)
{
    open(0); // a Lumaport: its outputs row is not a panel row
    // Both commands toggle a row. Turning off inputs and playbacks leaves no panel row, and
    // sending 'inpu' again brings one back.
    mixer->MenuBar('inpu');
    mixer->MenuBar('play');
    ASSERT_EQ(mixer->panelRows(), 0);
    const int muteX = buttonX(0) + 5, muteY = buttonY(0) + 5;
    // Clicks where the mute master would be; with no panel row the press must go nowhere.
    press(muteX, muteY);
    EXPECT_EQ(mixer->buttons[0].state, 0);
    mixer->MenuBar('inpu');
    ASSERT_EQ(mixer->panelRows(), 1);
    pressButton(23);
    EXPECT_EQ(mixer->buttons[23].state, 0) << "the lower half needs two rows";
    // With one row the upper half is live, so this button works although the one in the lower half
    // did not.
    pressButton(0);
    EXPECT_EQ(mixer->buttons[0].state, 1);
}

TEST_F(Panel, StoreModeSavesIntoAnotherPresetUnderTheLoadedOnesName)
{
    open(2);
    // Presets are counted from 1, names and preference keys from 0, and the buttons start at 6.
    // Preset 2 is therefore presetNames[1] and button 7; preset 5 is presetNames[4], "Preset 4
    // (Desk)" and button 10.
    mixer->currentPreset = 2;
    std::snprintf(mixer->presetNames[1], kNameSize, "Verse");
    mixer->Paint();
    pressButton(kStoreButton);
    // Store mode has its own variable, because the button's state is released with the mouse and
    // cannot carry it.
    EXPECT_EQ(mixer->storeMode, 1);
    EXPECT_EQ(mixer->buttons[kStoreButton].state, 0) << "released with the mouse";
    EXPECT_TRUE(buttonDrawn(7, 0)) << "the loaded preset is shown pressed";
    EXPECT_TRUE(buttonDrawn(10, -1));

    // Marks unsaved changes, so the check below can see that storing clears the mark.
    mixer->modified = 1;
    pressButton(10); // preset 5
    EXPECT_EQ(mixer->storeMode, 0);
    EXPECT_EQ(mixer->currentPreset, 5);
    EXPECT_EQ(mixer->modified, 0);
    EXPECT_STREQ(mixer->presetNames[4], "Verse");
    EXPECT_EQ(preference("Preset 4 (Desk)"), "Verse");
    EXPECT_STREQ(mixer->buttons[10].tip->text, "Verse");
    // Exactly one preset button may be on, so storing must also release the one loaded before.
    for (int n = kFirstPresetButton; n <= kLastPresetButton; n++)
        EXPECT_EQ(mixer->buttons[n].state, n == 10 ? 1 : 0) << n;
    EXPECT_TRUE(buttonDrawn(10, 0));
    // Store mode is over, so the same button now loads. loadDefaults is 0 for the stored file and
    // the preset's number for its factory routing.
    pressButton(10);
    EXPECT_EQ(mixer->loadDefaults, 0) << "preset 5 now loads from its file";
    heldKeys = kControlKey;
    pressButton(10);
    EXPECT_EQ(mixer->loadDefaults, 5) << "Control held: its factory routing";
}

TEST_F(Panel, StoreAndTheLoadedPresetBlinkTogetherTheOthersOpposite)
{
    open(2);
    mixer->currentPreset = 3;
    firstTick();
    pressButton(kStoreButton);
    // Runs on to the next multiple of 8, where the blink changes: 3 more ticks from 5, or a full 8
    // when already on one.
    tick(8 - mixer->ticks % 8);
    ASSERT_EQ(mixer->ticks % 8, 0);
    // The phase is read and not assumed; the checks compare the other buttons with it, so they
    // hold whichever half of the blink this is.
    const int store = mixer->buttons[kStoreButton].state;
    EXPECT_TRUE(buttonDrawn(kStoreButton, store ? 0 : -1));
    EXPECT_TRUE(buttonDrawn(8, store ? 0 : -1)) << "preset 3 in phase with store";
    EXPECT_TRUE(buttonDrawn(6, store ? -1 : 0)) << "the others opposite";
    // Eight ticks are half a blink, so the buttons checked here have all swapped.
    tick(8);
    EXPECT_EQ(mixer->buttons[kStoreButton].state, !store);
    EXPECT_TRUE(buttonDrawn(8, store ? -1 : 0));
    // Button 13 is preset 8, which is not loaded and so blinks against the store button.
    EXPECT_TRUE(buttonDrawn(13, store ? 0 : -1));
}

TEST_F(Panel, MonitorSlotsAndTheirCueBuses)
{
    open(2);
    strip(52 + 2).pos[0] = strip(53 + 2).pos[0] = 856;
    strip(0).bus = 1;
    strip(0).move_slider1(856, true); // cue bus 1 (state of button 26) carries input 0
    // Takes what the set-up sent, so that the next call returns just the writes caused by the
    // button.
    writes();
    mixer->buttons[kCue1Button].state = kNoBus;
    pressButton(19);
    // The slot is the button's number less 18. It changes even though the cue has no bus and
    // nothing is sent.
    EXPECT_EQ(mixer->monitorSlot, 1);
    EXPECT_EQ(writes(), json::array()) << "a cue set to NONE re-sends nothing";
    EXPECT_EQ(mixer->buttons[19].state, 1);
    // The slots exclude one another: choosing one releases the one before.
    EXPECT_EQ(mixer->buttons[18].state, 0);
    EXPECT_TRUE(buttonDrawn(19, 0));
    EXPECT_TRUE(buttonDrawn(18, -1));

    pressButton(20); // cue 2 is bus 2
    EXPECT_EQ(mixer->monitorSlot, 2);
    EXPECT_EQ(mixer->buttons[19].state, 0);
}

TEST_F(Panel, BusPopupsListTheShownBusesAndNoneOnTheCuesOnly)
{
    open(4); // a Zef: outputs 0 to 5, buses 0 to 2
    QStringList items;
    QList<bool> checks;
    // Queued before the press, which opens the menu. The number is the item to choose, counted
    // from 1, and 0 dismisses the menu; the lists are filled with its texts and check marks.
    answerPopup(0, &items, &checks);
    pressButton(kMainBusButton);
    EXPECT_EQ(items, (QStringList{"AN 1+2", "AN 3+4", "Phones"}));
    EXPECT_EQ(checks, (QList<bool>{true, false, false}));
    EXPECT_EQ(mixer->buttons[kMainBusButton].state, 0) << "dismissed: nothing changes";

    answerPopup(4, &items, &checks);
    pressButton(kCue2Button);
    EXPECT_EQ(items, (QStringList{"AN 1+2", "AN 3+4", "Phones", "NONE"}));
    EXPECT_EQ(checks, (QList<bool>{false, false, true, false}));
    // The state holds a bus number and not an item number: NONE is item 4 but stored as kNoBus,
    // and item 2 further down is stored as bus 1.
    EXPECT_EQ(mixer->buttons[kCue2Button].state, kNoBus);

    answerPopup(2, &items, &checks);
    pressButton(kCue2Button);
    EXPECT_EQ(checks, (QList<bool>{false, false, false, true}));
    EXPECT_EQ(mixer->buttons[kCue2Button].state, 1);
}

TEST_F(Panel, ChoosingAMainBusResendsAllGains)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(2).move_slider1(856, true);
    // Set directly, so the card still has the old gain until UpdateAll() sends the gains again.
    mixer->buttons[kSoloMasterButton].state = 1;
    strip(9).flags = kSoloFlag; // the main bus hears only soloed strips
    QStringList items;
    answerPopup(2, &items); // bus 1 becomes the main bus: bus 0 is heard again
    ASSERT_EQ(cardGain(2), 16384);
    mixer->UpdateAll();
    ASSERT_EQ(cardGain(2), 0) << "only the soloed strip on the main bus";
    pressButton(kMainBusButton);
    EXPECT_EQ(mixer->buttons[kMainBusButton].state, 1);
    // Bus 0 is no longer the main bus, so the solo does not silence it and strip 2 is heard
    // without being soloed.
    EXPECT_EQ(cardGain(2), 16384);
}

TEST_F(Panel, TogglesOfTalkbackDimAndMonoResendTheMonitorBuses)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(6).move_slider1(856, true);
    ASSERT_EQ(cardGain(6), 16384);
    pressButton(kMonoButton); // the main bus's sides averaged
    // Averaging spreads 16384 over both sides, 8192 each. Gains lie 52 to a row, so 52 + 6 is the
    // same input on the next output row.
    EXPECT_EQ(cardGain(6), 8192);
    EXPECT_EQ(cardGain(52 + 6), 8192);
    pressButton(kMonoButton);
    EXPECT_EQ(cardGain(52 + 6), 0);
    mixer->monitor.mainDim = 0;
    // A dim gain of zero makes the expected result exactly 0, with no rounding to allow for.
    mixer->monitor.mainDimGain = 0.0f;
    pressButton(kDimButton);
    EXPECT_EQ(cardGain(6), 0) << "dimmed to nothing";
    pressButton(kDimButton);
    EXPECT_EQ(cardGain(6), 16384);
}

TEST_F(Panel, RenamingAPresetToNothingNamesItByNumber)
{
    open(2);
    mixer->Paint();
    // The answer has to be waiting before the right click that asks for it. Button 9 is preset 4,
    // hence presetNames[3] and the key "Preset 3 (Desk)".
    answerEdit("Chorus");
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    EXPECT_STREQ(mixer->presetNames[3], "Chorus");
    EXPECT_EQ(preference("Preset 3 (Desk)"), "Chorus");
    EXPECT_STREQ(mixer->buttons[9].tip->text, "Chorus");
    answerEdit("");
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    EXPECT_STREQ(mixer->presetNames[3], "Preset 4");
    // The name made from the number is saved like a typed one, so the preference does not keep
    // "Chorus".
    EXPECT_EQ(preference("Preset 3 (Desk)"), "Preset 4");
    EXPECT_STREQ(mixer->buttons[9].tip->text, "Preset 4");

    // A long name is cut to what the 80-byte cell holds; a name the
    // preferences' encoding cannot hold reads as none.
    answerEdit(QString(100, 'x'));
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    // Of the 80 bytes one is the closing zero, which leaves 79 characters.
    EXPECT_EQ(std::string(mixer->presetNames[3]), std::string(79, 'x'));
    answerEdit(QString::fromUtf8("Straße"));
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    // The literal is split because an "e" right after \xA7 would be read as another hex digit.
    EXPECT_STREQ(mixer->presetNames[3], "Stra\xA7" "e") << "Mac Roman";
    answerEdit(QString::fromUtf8("\u65E5\u672C"));
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    // No character of this name exists in Mac Roman, so it counts as empty and falls back to the
    // number.
    EXPECT_STREQ(mixer->presetNames[3], "Preset 4");
}

TEST_F(Panel, RepaintsKeepThePresetTagsUntilThePanelMoves)
{
    open(2);
    mixer->Paint();
    // Kept to compare the pointer itself: a repaint in the same place must leave this very tag and
    // not make an equal one.
    CTip* tag = mixer->buttons[6].tip;
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->text, "Preset 1");
    EXPECT_EQ(tag->x, buttonX(6));
    mixer->Paint();
    EXPECT_EQ(mixer->buttons[6].tip, tag);
    mixer->MenuBar('subm');
    EXPECT_EQ(mixer->buttons[6].tip, tag) << "a repaint of the same width";
    mixer->currentPreset = 1;
    mixer->Paint();
    EXPECT_TRUE(buttonDrawn(6, 0)) << "the current preset shown pressed";
}

TEST_F(Panel, CardButtonsOfTheOwnOrAMissingCardDoNothing)
{
    open(2);
    // The button of the window's own card is on from the start.
    EXPECT_EQ(mixer->buttons[15].state, 1);
    EXPECT_TRUE(buttonDrawn(15, 0));
    gCard = 0;
    pressButton(16);
    pressButton(15);
    EXPECT_EQ(gCard, 0);
    // Neither press may switch cards or hide the window, as choosing another card that is present
    // might.
    EXPECT_FALSE(mixer->hidden);
}
