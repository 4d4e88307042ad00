// A strip's gestures besides the plain fader drag, through the window layer
// in document coordinates: pan, mute and solo with the link rules, the right
// drag of all buses, the wheel, the bus pop-up, renaming and the greyed
// outputs of the submix view.
#include "ControlsFixture.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/shell/CTip.h"

using namespace controlstest;

class Gestures : public ControlsFixture {
protected:
    // Hides the base class's open: besides the window it sets up a known mix, with the faders of
    // strips 52 to 79 at 856 and the pans of strips 0 to 51 at the centre, 112. The last call
    // empties the log of card writes, so a test sees only what its own gestures send.
    void open(int type, const std::vector<std::string>& set = {})
    {
        ControlsFixture::open(type, "", set);
        for (int s = 52; s < 80; ++s)
            strip(s).pos[0] = 856;
        for (int s = 0; s < 52; ++s)
            strip(s).pan[0] = 112;
        writes();
    }
    void TearDown() override
    {
        LinkFaders = 0;
        ControlsFixture::TearDown();
    }
    // Document positions of a strip's fields.
    int panX(int n, int dx) { return strip(n).x + 3 + dx; }
    int panY(int n) { return strip(n).y + 25; }
    int trackY(int n, int dy) { return strip(n).y + strip(n).trackY + dy; }
    int nameX(int n) { return strip(n).x + 10; }
    int nameY(int n) { return strip(n).y + strip(n).nameY + 5; }
};

// A pan moves 8 a pixel. The press at dx 20 lies at x + 23, so (23 - 1) * 8 - 24 gives 152; the
// move to dx 10 gives (13 - 1) * 8 - 24 = 72.
TEST_F(Gestures, APanPressCentresTheKnobAndADragMovesEightAPixel)
{
    open(2);
    slider& s = strip(4);
    s.pan[0] = 0;
    mouse(QEvent::MouseButtonPress, panX(4, 20), panY(4));
    EXPECT_EQ(s.pan[0], 152) << "(px - 1 - x) * 8 - 24";
    EXPECT_EQ(s.x + s.pan[0] / 8 + 3, panX(4, 20) - 1) << "the 2 px knob covers the mouse";
    EXPECT_EQ(s.draggingPan, 1);
    EXPECT_EQ(s.showVolume, 0) << "the value field shows the pan";
    EXPECT_EQ(mixer->modified, 1);
    mouse(QEvent::MouseMove, panX(4, 10), panY(4));
    EXPECT_EQ(s.pan[0], 72);
    // With Shift the offset counts from 72, whose knob edge is at x + 72 / 8 + 3 = x + 12: the
    // mouse at x + 16 adds 4, and back at x + 14 it adds 2.
    heldKeys = kShiftKey;
    mouse(QEvent::MouseMove, panX(4, 13), panY(4));
    EXPECT_EQ(s.pan[0], 76) << "Shift: one step a pixel from the knob's edge";
    mouse(QEvent::MouseMove, panX(4, 11), panY(4));
    EXPECT_EQ(s.pan[0], 74);
    heldKeys = 0;
    mouse(QEvent::MouseButtonRelease, panX(4, 11), panY(4));
    EXPECT_EQ(s.draggingPan, 0);
    mouse(QEvent::MouseMove, panX(4, 25), panY(4));
    EXPECT_EQ(s.pan[0], 74) << "released";

    // On the knob: nothing moves, the drag keeps the grip.
    const int knob = s.x + s.pan[0] / 8 + 3;
    // The press lands on the second pixel of the knob, and that offset of 1 is held through the
    // drag: the mouse at knob + 3 puts the edge at knob + 2.
    mouse(QEvent::MouseButtonPress, knob + 1, panY(4));
    EXPECT_EQ(s.pan[0], 74);
    mouse(QEvent::MouseMove, knob + 3, panY(4));
    EXPECT_EQ(s.x + s.pan[0] / 8 + 3, knob + 2);
    mouse(QEvent::MouseButtonRelease, knob + 3, panY(4));

    heldKeys = kControlKey;
    click(panX(4, 2), panY(4));
    EXPECT_EQ(s.pan[0], 112) << "Control centres";
    EXPECT_EQ(s.draggingPan, 0) << "and starts no drag";
    EXPECT_EQ(mixer->hardware.gainMatrix[4], mixer->hardware.gainMatrix[52 + 4]);
}

// Strips pair up even with odd, here 10 and 11, and the partner's pan is 224 minus the strip's: 40
// gives 184.
TEST_F(Gestures, LinkedPartnersMirrorThePan)
{
    open(2);
    LinkFaders = 1;
    mouse(QEvent::MouseButtonPress, panX(10, 6), panY(10));
    EXPECT_EQ(strip(10).pan[0], 40);
    EXPECT_EQ(strip(11).pan[0], 184);
    mouse(QEvent::MouseMove, panX(10, 25), panY(10));
    EXPECT_EQ(strip(11).pan[0], 224 - strip(10).pan[0]);
    mouse(QEvent::MouseButtonRelease, panX(10, 25), panY(10));
}

// Option takes the partner along whether or not it is selected. LinkFaders alone takes it along
// only while the partner is not selected, as the second and fourth cases show.
TEST_F(Gestures, MuteAndSoloFollowTheLinkRules)
{
    const struct {
        bool linkFaders, partnerSelected;
        int keys;
        bool partnerToo;
    } cases[] = {
        {false, false, 0, false},         {true, false, 0, true},         {false, false, kOptionKey, true},
        {true, true, 0, false},           {true, true, kOptionKey, true}, {false, true, kOptionKey, true},
    };
    for (const auto& c : cases) {
        // Each case gets a window of its own, so no flag of the last case remains. LinkFaders is
        // set after that, because TearDown clears it.
        TearDown();
        open(2);
        LinkFaders = c.linkFaders;
        strip(7).flags = c.partnerSelected ? kSelectedFlag : 0;
        heldKeys = c.keys;
        click(strip(6).x + 8, strip(6).y + 8);
        EXPECT_TRUE(strip(6).flags & kMuteFlag);
        EXPECT_EQ(bool(strip(7).flags & kMuteFlag), c.partnerToo) << c.linkFaders << c.partnerSelected << c.keys;
        click(strip(6).x + 25, strip(6).y + 8);
        EXPECT_TRUE(strip(6).flags & kSoloFlag);
        EXPECT_EQ(bool(strip(7).flags & kSoloFlag), c.partnerToo);
    }
}

TEST_F(Gestures, AMuteClickSilencesTheStripOnTheCardAndInTheMatrix)
{
    open(2);
    mixer->buttons[kMuteMasterButton].state = 1;
    strip(3).move_slider1(856, true);
    // The same 8192 must come back after the second click, so muting may not lose the fader's
    // level.
    ASSERT_EQ(cardGain(3), 8192);
    mixer->matrix->clientWidth = mixer->matrix->clientHeight = 2000;
    mixer->matrix->ShowMatrix();
    click(strip(3).x + 8, strip(3).y + 8);
    EXPECT_EQ(strip(3).muteState, 1);
    EXPECT_EQ(cardGain(3), 0);
    EXPECT_TRUE(shows(strip(3).x + 3, strip(3).y + 3, 13, 13, kMuteButton, 0, 0));
    const BitMap* cells = GetPortBitMapForCopyBits(GetWindowPort(mixer->matrix->window));
    EXPECT_EQ(mixertest::pixelOf(cells, 32, 12 * 4), mixertest::picturePixel(37, 0, 0)) << "the muted cell";
    click(strip(3).x + 8, strip(3).y + 8);
    EXPECT_EQ(cardGain(3), 8192);
}

TEST_F(Gestures, ARightDragMovesAllBusesOfTheStripByTheirSnapshot)
{
    open(2);
    LinkFaders = 1; // a right drag links no partner
    slider& s = strip(2);
    // Buses 0 to 3 start with gains 0.25, 0.5, 0.75 and 1.0, which are 1 to 4 times that of bus 0.
    // posNorm carries the exact level and pos the same level rounded to the 1096 steps, so both
    // are set.
    for (int b = 0; b < 4; b++) {
        s.posNorm[b] = Lin2Log(0.25 * (b + 1));
        s.pos[b] = int16_t(Truncate(s.posNorm[b] * 1096 + 0.5));
    }
    // The knob rises one pixel for 8 position steps, so the drag of 40 pixels upwards is worth
    // about 320 steps of bus 0.
    const int knob = trackY(2, 137 - s.pos[0] / 8);
    mouse(QEvent::MouseButtonPress, s.x + 10, knob + 2, Qt::RightButton);
    EXPECT_EQ(s.rightDrag, 1);
    EXPECT_TRUE(s.flags & kDragSnapshotFlag);
    mouse(QEvent::MouseMove, s.x + 10, knob + 2 - 40, Qt::RightButton);
    // The drag scales gains and not positions: bus b stays b + 1 times as loud as bus 0 until it
    // meets the ceiling of 2.0.
    const double g = Log2Lin(s.posNorm[0]);
    for (int b = 1; b < 4; b++)
        EXPECT_NEAR(Log2Lin(s.posNorm[b]), std::min(2.0, g * (b + 1)), 1e-9) << b;
    EXPECT_EQ(s.pos[4], 0) << "a silent bus stays silent";
    EXPECT_EQ(strip(3).pos[0], 0) << "no partner";
    mouse(QEvent::MouseButtonRelease, s.x + 10, knob - 38, Qt::RightButton);
    EXPECT_EQ(s.rightDrag, 0);
    click(s.x + 10, trackY(2, 100));
    EXPECT_FALSE(s.flags & kDragSnapshotFlag) << "a left press clears the snapshot mark";
}

// A wheel step is worth 8, or 1 with Shift, for faders and pans alike: two steps down take the
// fader from 400 to 384, and three Shift steps down take the pan from 112 to 109.
TEST_F(Gestures, TheWheelStepsFadersAndPans)
{
    open(2);
    const struct {
        int keys;
        int steps;
        bool onPan;
        int fader, pan;
    } cases[] = {
        {0, 1, false, 408, 112}, {kShiftKey, 1, false, 401, 112}, {0, -2, false, 384, 112},
        {0, 1, true, 400, 120},  {kShiftKey, -3, true, 400, 109},
    };
    for (const auto& c : cases) {
        strip(20).pos[0] = 400;
        strip(20).pan[0] = 112;
        heldKeys = c.keys;
        if (c.onPan)
            wheel(panX(20, 10), panY(20), c.steps);
        else
            wheel(strip(20).x + 10, trackY(20, 30), c.steps);
        EXPECT_EQ(strip(20).pos[0], c.fader) << c.keys << " " << c.steps;
        EXPECT_EQ(strip(20).pan[0], c.pan) << c.keys << " " << c.steps;
        EXPECT_EQ(strip(21).pos[0], 0) << "not linked";
    }
    heldKeys = kControlKey;
    wheel(strip(20).x + 10, trackY(20, 30), 1);
    EXPECT_EQ(strip(21).pos[0], strip(20).pos[0]) << "Control links the wheel";
}

TEST_F(Gestures, SelectedStripsFollowAWheelStep)
{
    open(2);
    // Both strips start at the same level in pos and posNorm, so the gain change that takes strip
    // 1 up two steps of 8, to 816, takes strip 9 to 816 too.
    for (int n : {1, 9}) {
        strip(n).pos[0] = 800;
        strip(n).posNorm[0] = 800 / 1096.0;
        click(nameX(n), nameY(n));
        ASSERT_TRUE(strip(n).flags & kSelectedFlag);
    }
    wheel(strip(1).x + 10, trackY(1, 30), 2);
    EXPECT_EQ(strip(1).pos[0], 816);
    EXPECT_EQ(strip(9).pos[0], 816) << "equal snapshots: the same gain";
}

TEST_F(Gestures, ADisabledStripTakesNoInput)
{
    open(3, {"upper-inputs=absent"});
    ASSERT_EQ(strip(12).disabled, 1);
    // A level of 300 makes a change visible: one wheel step up would make it 308.
    strip(12).pos[0] = 300;
    wheel(strip(12).x + 10, trackY(12, 30), 1);
    click(strip(12).x + 10, trackY(12, 30));
    click(strip(12).x + 8, strip(12).y + 8);
    click(strip(12).x + 10, trackY(12, 30), Qt::RightButton);
    EXPECT_EQ(strip(12).pos[0], 300);
    EXPECT_EQ(strip(12).flags, 0);
    EXPECT_EQ(mixer->modified, 0);
}

TEST_F(Gestures, ClicksBesideEveryFieldDoNothing)
{
    open(2);
    slider& s = strip(8);
    const int x = s.x, y = s.y;
    // The meter column, the number and value fields, the gap under the name.
    for (auto [dx, dy] : {std::pair{24, 100}, {10, 40}, {10, s.valueY + 5}, {18, 237}, {35, 250}}) {
        click(x + dx, y + dy);
        click(x + dx, y + dy, Qt::RightButton);
        wheel(x + dx, y + dy, 1);
    }
    EXPECT_EQ(mixer->modified, 0);
    EXPECT_EQ(writes(), json::array());
    EXPECT_EQ(s.flags, 0);
}

TEST_F(Gestures, TheBusPopupListsTheShownBusesAndChoosesOne)
{
    open(4); // a Zef: buses 0 to 2
    strip(0).pos[1] = 500;
    QStringList items;
    QList<bool> checks;
    // The answer is laid down before the click, since the pop-up opens and is answered within it.
    answerPopup(3, &items, &checks);
    click(strip(0).x + 10, strip(0).y + 244);
    EXPECT_EQ(items, (QStringList{"AN 1+2", "AN 3+4", "Phones"}));
    EXPECT_EQ(checks, (QList<bool>{false, true, false})) << "the buses it feeds";
    EXPECT_EQ(strip(0).bus, 2);
    EXPECT_EQ(strip(1).bus, 0);
    heldKeys = kShiftKey;
    answerPopup(2, &items);
    click(strip(0).x + 10, strip(0).y + 244);
    EXPECT_EQ(strip(0).bus, 1);
    EXPECT_EQ(strip(1).bus, 1) << "Shift takes the partner along";
    heldKeys = 0;
    mixer->MenuBar('subm');
    answerPopup(3, &items);
    click(strip(3).x + 10, strip(3).y + 244);
    EXPECT_EQ(mixer->submixBus, 2);
    EXPECT_EQ(strip(26).bus, 2) << "in submix view every strip shows the choice";
    EXPECT_EQ(strip(0).bus, 2);
}

TEST_F(Gestures, RenamingToNothingShowsTheDefaultNameAgain)
{
    open(2);
    answerEdit("Kick");
    click(nameX(1), nameY(1), Qt::RightButton);
    EXPECT_STREQ(mixer->stripNames[1], "Kick");
    EXPECT_STREQ(strip(1).tip->text, "Kick");
    // An empty name is stored as such; the tip then falls back to the default, which counts from
    // 1, so strip 1 is In 2.
    answerEdit("");
    click(nameX(1), nameY(1), Qt::RightButton);
    EXPECT_STREQ(mixer->stripNames[1], "");
    EXPECT_STREQ(strip(1).tip->text, "In 2");

    mixer->matrix->clientWidth = mixer->matrix->clientHeight = 2000;
    mixer->matrix->ShowMatrix();
    answerEdit("Mon");
    click(nameX(52), nameY(52), Qt::RightButton);
    char bus[kNameSize];
    // Bus 0 is the output pair 52 and 53, so its text joins the new name of 52 with the default of
    // 53.
    strip(0).get_bus_text(0, bus);
    EXPECT_STREQ(bus, "Mon+A1 2") << "outputs name their buses";
}

TEST_F(Gestures, AGreyedOutputInSubmixViewChoosesItsPairAsTheSubmixBus)
{
    open(2);
    mixer->MenuBar('subm');
    ASSERT_TRUE(strip(56).greyed_out());
    // Strip 56 is the first of pair (56 - 52) / 2 = 2, so the click makes 2 the submix bus, and
    // strip 52, of pair 0, turns grey in its place.
    const int before = strip(56).pos[0];
    click(strip(56).x + 10, trackY(56, 40));
    EXPECT_EQ(mixer->submixBus, 2);
    EXPECT_EQ(strip(56).pos[0], before) << "and nothing else";
    EXPECT_FALSE(strip(56).greyed_out());
    EXPECT_TRUE(strip(52).greyed_out());
    for (int n = 0; n < kChannelStrips; n++)
        ASSERT_EQ(strip(n).bus, 2) << n;
}
