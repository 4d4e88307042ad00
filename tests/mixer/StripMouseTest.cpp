// Fader presses and drags with the mouse through the window layer, in
// document coordinates, down to the card's gains.
#include "MixerFixture.h"

#include "mixer/core/FaderLaw.h"

#include <nlohmann/json.hpp>

using namespace mixertest;

// Sends real Qt mouse events to the mixer window and follows a fader move from the pixel to strip
// position, gain matrix and simulated card. SetUp must finish first: it gives the outputs and pans
// values that make a gain audible, shows the window and empties the driver log. Tests then press,
// drag and release in that order, because a drag has an effect only after a press that grabbed the
// knob. Eight positions make one pixel of travel, and position 0 puts the knob's top 137 pixels
// below the track's start.
class FaderMouse : public MixerFixture {
protected:
    void SetUp() override
    {
        startDriver(oneCard(2));
        makeWindow();
        SetMonitorDefaults(mixer->monitor);
        // Both outputs of bus 0 at 0 dB and the strips centred, so a fader
        // move changes what the card plays.
        for (int s = 52; s < 80; ++s)
            strip(s).pos[0] = 856;
        for (int s = 0; s < 52; ++s)
            strip(s).pan[0] = 112;
        show();
        // Cleared last, so that the writes caused by opening and showing are gone and an empty log
        // later means the mouse action itself sent nothing.
        driver->ctl({"log", "--clear"});
    }
    QWidget* top() { return tw::widgetOf(mixer->window); }
    QWidget* content() { return tw::contentOf(top()); }
    // at is a document position; nothing is scrolled.
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButtons held = Qt::LeftButton)
    {
        const QPoint at(x, y);
        // The event goes to the native window handle, so Qt picks the receiving widget as it would
        // for a real mouse. That needs coordinates relative to the top-level window, hence the
        // mapping from the content widget. A move names no button of its own and reports the left
        // one just as held.
        QMouseEvent event(type, QPointF(content()->mapTo(top(), at)), QPointF(content()->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(top()->windowHandle(), &event);
    }
    void press(int x, int y) { mouse(QEvent::MouseButtonPress, x, y); }
    void drag(int x, int y) { mouse(QEvent::MouseMove, x, y); }
    void release(int x, int y) { mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    // Document y of the top of a strip's knob.
    int knobTop(int n) { return strip(n).y + strip(n).trackY + 137 - strip(n).pos[strip(n).bus] / 8; }
    // A cross-point is numbered output * 52 + channel, so indexes below 52 all belong to output 0,
    // the left side of bus 0.
    int cardGain(int crossPoint) { return driver->ctl({"gains", "--card", "0"})["gains"][crossPoint].get<int>(); }
};

TEST_F(FaderMouse, ATrackClickPutsTheKnobsCentreUnderTheMouse)
{
    slider& s = strip(3);
    const int y = s.y + s.trackY + 60;
    press(s.x + 10, y);
    release(s.x + 10, y);
    // The knob's centre lies 6 pixels below its top. A click 60 pixels down the track puts the top
    // at 54, and (137 - 54) * 8 = 664.
    EXPECT_EQ(s.pos[0], (137 - (60 - 6)) * 8);
    EXPECT_EQ(s.pos[0] % 8, 0);
    EXPECT_EQ(knobTop(3) + 6, y);
    EXPECT_EQ(mixer->modified, 1);
    // Bus 0, channel 3 is cross-point 3. The two halvings are the same ones that turn 0 dB into
    // 8192 in the Control-click test.
    EXPECT_EQ(mixer->hardware.gainMatrix[3], Truncate(0.5 * PosToInt(s.pos[0]) * 0.5));
    EXPECT_EQ(cardGain(3), mixer->hardware.gainMatrix[3]) << "the card has it at once";
    EXPECT_EQ(s.draggingFader, 0) << "released";
}

TEST_F(FaderMouse, APressOnTheKnobMovesNothingAndTheDragKeepsTheGrip)
{
    slider& s = strip(0);
    const int top = knobTop(0);
    // Three pixels below the knob's top is inside the knob, so this grabs it without moving it,
    // unlike a press elsewhere on the track.
    press(s.x + 8, top + 3);
    EXPECT_EQ(s.pos[0], 0);
    EXPECT_TRUE(driver->ctl({"log", "--clear"}).empty());
    // Ten pixels up: eighty positions, the knob's top stays three above the
    // mouse.
    drag(s.x + 8, top + 3 - 10);
    EXPECT_EQ(s.pos[0], 80);
    EXPECT_EQ(knobTop(0), top - 10);
    drag(s.x + 20, top + 3 - 40);
    EXPECT_EQ(s.pos[0], 320) << "sideways does not matter";
    EXPECT_FALSE(driver->ctl({"log", "--clear"}).empty());
    EXPECT_EQ(cardGain(0), Truncate(0.5 * PosToInt(320) * 0.5));
    // The same height as the last drag, top + 3 - 40, so the release cannot itself account for a
    // change of position.
    release(s.x + 20, top - 37);
    drag(s.x + 20, top - 100);
    EXPECT_EQ(s.pos[0], 320) << "no drag after the release";
}

TEST_F(FaderMouse, ShiftDragsOnePositionAPixelFromThePress)
{
    slider& s = strip(26 + 4);
    // 500 is no multiple of 8, so the knob is drawn at the whole pixel below it, 500 / 8 = 62. A
    // press on it must leave the 500 as it is.
    s.move_slider1(500, true);
    const int top = knobTop(30);
    press(s.x + 8, top + 2);
    heldKeys = kShiftKey;
    drag(s.x + 8, top + 2 - 7);
    EXPECT_EQ(s.pos[0], 507);
    // Three pixels below the press gives 500 - 3 = 497, whatever the drag did in between.
    drag(s.x + 8, top + 2 + 3);
    EXPECT_EQ(s.pos[0], 497);
    EXPECT_EQ(mixer->hardware.gainMatrix[30], Truncate(0.5 * PosToInt(497) * 0.5));
    // Let go of Shift: eight a pixel again, the knob under the mouse.
    heldKeys = 0;
    // Back in coarse mode the position comes from the pixel again. The knob's top started at 137 -
    // 62 = 75, moves up 5 to 70, and (137 - 70) * 8 = 536. Adding 40 to 500 would give 540, so the
    // remainder of 4 is dropped.
    drag(s.x + 8, top + 2 - 5);
    EXPECT_EQ(s.pos[0], (137 - (top - 3 - 2 - s.y - s.trackY)) * 8);
}

TEST_F(FaderMouse, ControlClickSetsZeroDecibelsWithoutADrag)
{
    for (int n : {7, 60}) {
        slider& s = strip(n);
        heldKeys = kControlKey;
        // On strip 7, still at position 0, offset 140 is on the knob itself, which spans 137 to
        // 148. A plain press there would change nothing, so Control has to be looked at before the
        // grip.
        press(s.x + 10, s.y + s.trackY + 140);
        EXPECT_EQ(s.pos[0], ndb) << n;
        EXPECT_EQ(s.draggingFader, 0);
        heldKeys = 0;
        // The left button still counts as held and Control is up, so a drag started by the press
        // would show here.
        drag(s.x + 10, s.y + s.trackY + 10);
        EXPECT_EQ(s.pos[0], ndb);
        release(s.x + 10, s.y + s.trackY + 10);
    }
    EXPECT_EQ(cardGain(7), 8192) << "0 dB, centred, into an output at 0 dB";
}

TEST_F(FaderMouse, FarDragsStopAtTheEnds)
{
    slider& s = strip(1);
    press(s.x + 8, knobTop(1) + 6);
    // 5000 pixels at eight positions each is 40000, more than the 32767 of a signed 16-bit value.
    // The limit must therefore be applied before the result is stored in so narrow a type.
    drag(s.x + 8, -5000); // beyond what a 16-bit position holds
    EXPECT_EQ(s.pos[0], kFaderTop);
    drag(s.x + 8, 30000);
    EXPECT_EQ(s.pos[0], 0);
}

TEST_F(FaderMouse, LinkedFadersMoveThePartner)
{
    LinkFaders = 1;
    slider& s = strip(8);
    // Strips 8 and 9 form an even and odd pair. The partner has to follow the press itself as well
    // as the later drag.
    press(s.x + 10, s.y + s.trackY + 40);
    EXPECT_EQ(strip(9).pos[0], s.pos[0]);
    drag(s.x + 10, s.y + s.trackY + 20);
    EXPECT_EQ(strip(9).pos[0], s.pos[0]);
    release(s.x + 10, s.y + s.trackY + 20);
    // A selected partner: only Option links.
    strip(11).flags |= kSelectedFlag;
    press(strip(10).x + 10, strip(10).y + strip(10).trackY + 40);
    EXPECT_NE(strip(11).pos[0], strip(10).pos[0]);
    release(strip(10).x + 10, strip(10).y + strip(10).trackY + 40);
    heldKeys = kOptionKey;
    // The knob now covers offsets 34 to 45, so 50 misses it and counts as a new track click.
    // Offset 40 would merely grab the knob and leave both faders where they were.
    press(strip(10).x + 10, strip(10).y + strip(10).trackY + 50);
    EXPECT_EQ(strip(11).pos[0], strip(10).pos[0]);
    LinkFaders = 0;
}

TEST_F(FaderMouse, NothingReachesAHiddenWindowOrAHiddenRow)
{
    slider& s = strip(0);
    mixer->showInputs = 0;
    mixer->ChangeView();
    press(strip(26).x + 10, strip(26).y + strip(26).trackY + 40);
    EXPECT_EQ(s.pos[0], 0) << "the playbacks row now lies where the inputs were";
    EXPECT_NE(strip(26).pos[0], 0);
    // Ends the drag that the press began, before the window is hidden.
    release(0, 0);
    mixer->HideWindow();
    // Called directly, past the Qt layer, to show that MouseDown itself turns away a click on a
    // hidden window.
    mixer->MouseDown(strip(27).x + 10, strip(27).y + strip(27).trackY + 40);
    EXPECT_EQ(strip(27).pos[0], 0);
}
