/*
 * Drives the controls of the fixture window through the Carbon calls and checks the outcome both
 * there and on the Qt widget behind each control. The fixture loads a new window for each test and
 * disposes of it afterwards, so values and states set by one test do not reach the next.
 */
#include "CarbonTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

class Controls : public testing::Test {
protected:
    void SetUp() override { window = loadFixtureWindow("Main"); }
    void TearDown() override { DisposeWindow(window); }
    WindowRef window = nullptr;
};

// Id 7 exists under the signature 'XXXX' but not under 'TVAX', so a lookup by id alone would fail
// here. A miss must also leave the caller's reference null.
TEST_F(Controls, FoundByIdAndSignatureOnly)
{
    ControlRef control = nullptr;
    ControlID missing{'TVAX', 999};
    EXPECT_EQ(GetControlByID(window, &missing, &control), errUnknownControl);
    EXPECT_EQ(control, nullptr);
    ControlID otherSignature{'TVAX', 7};
    EXPECT_EQ(GetControlByID(window, &otherSignature, &control), errUnknownControl);
    ControlID foreign{'XXXX', 7};
    EXPECT_EQ(GetControlByID(window, &foreign, &control), noErr);
    EXPECT_EQ(GetControlOwner(control), window);
    EXPECT_EQ(fixtureControl(window, 104), fixtureControl(window, 104));
}

// The order of the cases matters: the widget checks after the loop see the last value set on each
// control. The popup was set to 9 and clamped to item 3, which is index 2 in Qt's count from 0;
// the checkbox was set to -3 and is unchecked.
TEST_F(Controls, ValuesAreClampedToEachKindsRange)
{
    struct Case {
        SInt32 id;
        SInt32 minimum, maximum;
        SInt32 set, expected;
    } cases[] = {
        {104, 0, 1, 1, 1},          // checkbox
        {104, 0, 1, 0x200, 1},      // any non-zero checks
        {104, 0, 1, -3, 0},
        {100, 0, 3, 2, 2},          // popup: 1-based item
        {100, 0, 3, 0, 0},          // no item
        {100, 0, 3, 9, 3},
        {2003, -1000, 1000, -250, -250},
        {2003, -1000, 1000, 5000, 1000},
    };
    for (const Case& c : cases) {
        ControlRef control = fixtureControl(window, c.id);
        EXPECT_EQ(GetControl32BitMinimum(control), c.minimum) << c.id;
        EXPECT_EQ(GetControl32BitMaximum(control), c.maximum) << c.id;
        SetControl32BitValue(control, c.set);
        EXPECT_EQ(GetControl32BitValue(control), c.expected) << c.id << " set " << c.set;
    }
    EXPECT_EQ(widgetAs<QComboBox>(fixtureControl(window, 100))->currentIndex(), 2);
    EXPECT_EQ(widgetAs<QCheckBox>(fixtureControl(window, 104))->checkState(), Qt::Unchecked);
}

// The new limits must hold for values too: 50 lies within the old maximum of 1000 but is cut to
// 10.
TEST_F(Controls, SliderRangeCanChange)
{
    ControlRef slider = fixtureControl(window, 2003);
    SetControl32BitMaximum(slider, 10);
    SetControl32BitMinimum(slider, -10);
    EXPECT_EQ(GetControl32BitMaximum(slider), 10);
    EXPECT_EQ(GetControl32BitMinimum(slider), -10);
    SetControl32BitValue(slider, 50);
    EXPECT_EQ(GetControl32BitValue(slider), 10);
}

TEST_F(Controls, StaticTextTakesItsOwnCopyOfTheString)
{
    ControlRef text = fixtureControl(window, 110);
    CFStringRef rate = CFStringCreateWithCString(nullptr, " 48 kHz  ", kCFStringEncodingWindowsLatin5);
    EXPECT_EQ(SetControlData(text, kControlEntireControl, kControlStaticTextCFStringTag, sizeof rate, &rate), noErr);
    // Released before the label is read, so the text can only come from the control's own copy.
    CFRelease(rate);
    EXPECT_EQ(widgetAs<QLabel>(text)->text(), " 48 kHz  ");
    CFStringRef back = nullptr;
    ByteCount size = 0;
    EXPECT_EQ(GetControlData(text, kControlEntireControl, kControlStaticTextCFStringTag, sizeof back, &back, &size),
              noErr);
    EXPECT_EQ(tw::utf8(back), " 48 kHz  ");
    // The string handed back belongs to the caller.
    CFRelease(back);
    EXPECT_EQ(SetControlData(fixtureControl(window, 104), kControlEntireControl, kControlStaticTextCFStringTag,
                             sizeof rate, &rate),
              errDataNotSupported);
}

// The two states are kept apart: after both are switched off, activating makes the control active
// again, yet its widget stays disabled until EnableControl.
TEST_F(Controls, ActiveAndEnabledBothDecide)
{
    ControlRef popup = fixtureControl(window, 100);
    QWidget* widget = tw::widgetOf(popup);
    DeactivateControl(popup);
    EXPECT_FALSE(widget->isEnabled());
    DisableControl(popup);
    ActivateControl(popup);
    EXPECT_TRUE(IsControlActive(popup));
    EXPECT_FALSE(widget->isEnabled());
    EnableControl(popup);
    EXPECT_TRUE(widget->isEnabled());
}

TEST_F(Controls, VisibilityIsTheControlsOwn)
{
    ControlRef box = fixtureControl(window, 104);
    EXPECT_TRUE(IsControlVisible(box));
    // Hidden before the window is shown, so ShowWindow must not bring the control up with the
    // rest.
    SetControlVisibility(box, false, true);
    EXPECT_FALSE(IsControlVisible(box));
    ShowWindow(window);
    EXPECT_FALSE(tw::widgetOf(box)->isVisible());
    SetControlVisibility(box, true, true);
    EXPECT_TRUE(tw::widgetOf(box)->isVisible());
    Draw1Control(box);
}
