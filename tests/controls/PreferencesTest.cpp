// The Preferences dialog: its controls from the window's settings and
// inputs, the input choices with the refusal of one input for both, the dim
// sliders heard while they move, the pan law, the surface ports and display.
#include "ControlsFixture.h"
#include "PreferencesControls.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/remote/MidiHub.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSlider>

#include <cmath>

using namespace controlstest;

namespace {

// The texts of the items a pop-up shows.
QStringList shownItems(long id)
{
    // Rows hidden in the list view still count in the combo box, so a position in this list need
    // not be the item number that choose and value use.
    QStringList items;
    QComboBox* combo = control<QComboBox>(id);
    auto view = qobject_cast<QListView*>(combo->view());
    for (int i = 0; i < combo->count(); ++i)
        if (!view->isRowHidden(i))
            items << combo->itemText(i);
    return items;
}

// Moves a slider as a mouse drag does: while it is held down the new position goes out as
// sliderMoved, and the release ends the drag. QSlider reports no move when it already stands at
// the position asked for.
void slide(long id, int to)
{
    QSlider* slider = control<QSlider>(id);
    slider->setSliderDown(true);
    slider->setSliderPosition(to);
    slider->setSliderDown(false);
}

} // namespace

class Preferences : public ControlsFixture {
protected:
    // Runs user while the dialog is open. The applied settings are first made equal to the current
    // ones, so a difference afterwards comes from the dialog. Tests copy what they read from the
    // controls into locals and check it after the close.
    void run(std::function<void()> user)
    {
        mixer->monitorApplied = mixer->monitor;
        runDialog(kPreferencesDialog, mixer.get(), PreferencesWindow, user);
    }
};

// Settings count from 0 and pop-up items from 1, so talkback input 3 shows as item 4 and pan law 2
// as item 3.
TEST_F(Preferences, ControlsShowTheWindowsSettings)
{
    open(2);
    MONITOR_SETTINGS& m = mixer->monitor;
    m.talkbackInput = 3;
    m.listenbackInput = kNoMonitorInput;
    m.talkbackDim = 100;
    m.listenbackDim = 50;
    m.mainDim = 0;
    m.panLaw = 2;
    LCDSupport = 1;
    std::snprintf(mixer->stripNames[1], kNameSize, "Vocal");
    int talkback = 0, listenback = 0, tDim = 0, lDim = 0, mDim = 0, law = 0, lcd = 0;
    QString tText, lText, mText;
    QStringList inputs;
    run([&] {
        talkback = value(2000);
        listenback = value(2003);
        tDim = value(2001);
        lDim = value(2004);
        mDim = value(2006);
        law = value(2008);
        lcd = value(2011);
        tText = control<QLabel>(2002)->text();
        lText = control<QLabel>(2005)->text();
        mText = control<QLabel>(2007)->text();
        inputs = shownItems(2003);
    });
    EXPECT_EQ(talkback, 4);
    EXPECT_EQ(listenback, 27) << "the none item after the 26 inputs";
    EXPECT_EQ(tDim, 100);
    EXPECT_EQ(lDim, 50);
    EXPECT_EQ(mDim, 0);
    EXPECT_EQ(law, 3);
    EXPECT_EQ(lcd, 1);
    EXPECT_EQ(tText, "0.0 dB");
    EXPECT_EQ(lText, "-14.8 dB");
    EXPECT_EQ(mText, "-inf");
    ASSERT_EQ(inputs.size(), 27);
    EXPECT_EQ(inputs[0], "ADAT1 1    ");
    EXPECT_EQ(inputs[1], "Vocal") << "a user's name first";
    EXPECT_EQ(inputs[26], "NONE       ");
    EXPECT_EQ(gCard, 0);
    // LCDSupport is a global that outlives this window, so it goes back to 0 for the tests that
    // follow.
    LCDSupport = 0;
}

TEST_F(Preferences, InputMenusListOnlyTheShownInputs)
{
    open(3, "", {"upper-inputs=absent"}); // a 4830 with inputs 12 to 15 disabled
    mixer->monitor.talkbackInput = 11;
    int talkback = 0;
    QStringList inputs;
    run([&] {
        talkback = value(2000);
        inputs = shownItems(2000);
    });
    // Twelve inputs remain, 0 to 11, and the none item follows them directly as the thirteenth.
    ASSERT_EQ(inputs.size(), 13);
    EXPECT_EQ(inputs[8], "SPDIF Left ");
    EXPECT_EQ(inputs[11], "Analog 2   ");
    EXPECT_EQ(inputs[12], "NONE       ");
    EXPECT_EQ(talkback, 12);

    run([] { choose(2000, 13); });
    EXPECT_EQ(mixer->monitor.talkbackInput, kNoMonitorInput) << "the stored input is an input number";
    run([] { choose(2000, 9); });
    EXPECT_EQ(mixer->monitor.talkbackInput, 8);
}

TEST_F(Preferences, OneInputCannotServeBothTalkbackAndListenback)
{
    open(2);
    mixer->monitor.talkbackInput = 2;
    mixer->monitor.listenbackInput = 5;
    int shown = 0;
    run([&] {
        choose(2000, 6); // input 5, listenback's
        shown = value(2000);
    });
    EXPECT_EQ(mixer->monitor.talkbackInput, 2);
    EXPECT_EQ(shown, 3) << "the menu goes back to input 2";

    // The refusal looks at the choices made so far in the open dialog: talkback takes input 7
    // first, so listenback, asking for the same, falls back to input 5, item 6.
    run([&] {
        choose(2000, 8); // input 7: taken
        choose(2003, 8); // listenback to input 7: refused
        shown = value(2003);
    });
    EXPECT_EQ(mixer->monitor.talkbackInput, 7);
    EXPECT_EQ(mixer->monitor.listenbackInput, 5);
    EXPECT_EQ(shown, 6);

    run([] {
        choose(2000, 27);
        choose(2003, 27);
    });
    EXPECT_EQ(mixer->monitor.talkbackInput, kNoMonitorInput) << "both may be none";
    EXPECT_EQ(mixer->monitor.listenbackInput, kNoMonitorInput);
}

TEST_F(Preferences, ADimSliderIsHeardWhileItMoves)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(6).move_slider1(856, true);
    // Dimming starts switched on but without effect, at 100 with a factor of 1, so the gain of
    // 16384 is the reference for the steps below.
    mixer->buttons[kDimButton].state = 1;
    mixer->monitor.mainDim = 100;
    mixer->monitor.mainDimGain = 1.0f;
    mixer->UpdateAll();
    ASSERT_EQ(cardGain(6), 16384);
    // The factor is half of Log2Lin(to / 100): at 50 it is about 0.1824, which gives -14.8 dB and
    // 16384 * 0.1824, about 2988. Each target differs from the one before it, starting from 100,
    // so each step is a real move.
    const struct {
        int to;
        const char* text;
        int heard; // 16384 times the dim factor
    } steps[] = {{50, "-14.8 dB", 2988}, {1, "-55.9 dB", 26}, {0, "-inf", 0}, {100, "0.0 dB", 16384}};
    for (const auto& c : steps) {
        QString text;
        int heard = -1;
        run([&] {
            slide(2006, c.to);
            text = control<QLabel>(2007)->text();
            heard = int(cardGain(6));
        });
        EXPECT_EQ(mixer->monitor.mainDim, c.to);
        EXPECT_FLOAT_EQ(mixer->monitor.mainDimGain, float(0.5 * Log2Lin(c.to / 100.0)));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(heard, c.heard) << "re-sent at the step, before the dialog ends";
        EXPECT_EQ(mixer->monitorApplied.mainDim, c.to);
    }
}

TEST_F(Preferences, PanLawAndDisplaySwitch)
{
    open(2);
    strip(52).pos[0] = strip(53).pos[0] = 856;
    strip(6).pan[0] = 112;
    strip(6).move_slider1(856, true);
    // Empties the log of card writes, so that the check below sees only those of the dialog.
    writes();
    run([] {
        choose(2008, 4);
        control<QAbstractButton>(2011)->click();
    });
    EXPECT_EQ(mixer->monitor.panLaw, 3);
    EXPECT_EQ(writes(), json::array()) << "a new pan law waits for the next move";
    EXPECT_EQ(LCDSupport, 1);
    EXPECT_EQ(ReadReg("LCD Support", 0), 1);
    run([] { control<QAbstractButton>(2011)->click(); });
    EXPECT_EQ(LCDSupport, 0);
    EXPECT_EQ(ReadReg("LCD Support", 0), 0);
}

TEST_F(Preferences, ChoosingNoOutputPortKeepsTheStoredOne)
{
    open(2);
    MidiHub hub(midi_callback);
    midiHub = &hub;
    // A port is stored beforehand; choosing none sets the No MIDI Out flag and leaves the ID and
    // name as they were.
    WriteReg("MIDI output ID", 0, 4);
    WriteReg("MIDI output name", "Surface Out");
    WriteReg("No MIDI Out", 0, 0);
    int restartAtClose = -1;
    run([&] {
        QComboBox* out = control<QComboBox>(2010);
        choose(2010, out->count()); // "NONE", after the last destination
        restartAtClose = hub.restart;
    });
    EXPECT_EQ(restartAtClose, 1);
    EXPECT_EQ(ReadReg("No MIDI Out", 0), 1);
    EXPECT_EQ(ReadReg("MIDI output ID", 0), 4);
    EXPECT_EQ(preference("MIDI output name"), "Surface Out");
    EXPECT_EQ(hub.restart, 0) << "the close ran the callback, which restarted the hub";
    // The hub is a local of this test, so the global pointer must be cleared before it goes out of
    // scope.
    midiHub = nullptr;
}
