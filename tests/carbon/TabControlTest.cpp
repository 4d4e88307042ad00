/*
 * The tests create a tab control in one window and embed panes from another, then check what moves
 * along: ownership, position, visibility and the route of commands. The tab control only tells
 * which tab is chosen; showing the matching pane is left to the program, which acts on the
 * control's hit event.
 */
#include "CarbonTestSupport.h"

#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace {

const EventTypeSpec kHit = {kEventClassControl, kEventControlHit};
const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};

// Reads the value while the hit is being delivered, which shows that the control already holds the
// new tab by then.
OSStatus recordTabValue(EventHandlerCallRef, EventRef event, void* data)
{
    ControlRef tabs = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof tabs, nullptr, &tabs);
    static_cast<std::vector<SInt32>*>(data)->push_back(GetControl32BitValue(tabs));
    return noErr;
}

OSStatus recordCommand(EventHandlerCallRef, EventRef event, void* data)
{
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    static_cast<std::vector<UInt32>*>(data)->push_back(command.commandID);
    return noErr;
}

} // namespace

// Panes start in a window of their own, as they do in the nib, and tests embed them into tabs,
// which lives in main.
class Tabs : public testing::Test {
protected:
    void SetUp() override
    {
        main = loadFixtureWindow("Main");
        panes = loadFixtureWindow("Panes");
        CFStringRef names[] = {CFSTR("Lumaport (A)"), CFSTR("DDS"), CFSTR("About")};
        ControlTabEntry entries[3];
        for (int i = 0; i < 3; ++i)
            entries[i] = {nullptr, names[i], true};
        // A Rect runs top, left, bottom, right: 335 high and 525 - 10 = 515 wide, which as a QRect
        // is (10, 0, 515, 335).
        Rect bounds{0, 10, 335, 525};
        ASSERT_EQ(CreateTabsControl(main, &bounds, kControlTabSizeSmall, kControlTabDirectionNorth, 3, entries, &tabs),
                  noErr);
    }
    void TearDown() override
    {
        DisposeWindow(main);
        DisposeWindow(panes);
        drainQtEvents();
    }
    WindowRef main = nullptr;
    WindowRef panes = nullptr;
    ControlRef tabs = nullptr;
};

TEST_F(Tabs, CreatedWithTheirTitlesFirstTabSelected)
{
    auto widget = widgetAs<QTabWidget>(tabs);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->count(), 3);
    EXPECT_EQ(widget->tabText(0), "Lumaport (A)");
    EXPECT_EQ(widget->geometry(), QRect(10, 0, 515, 335));
    // Tab values count from 1 while Qt's indexes count from 0.
    EXPECT_EQ(GetControl32BitValue(tabs), 1);
    EXPECT_EQ(GetControl32BitMaximum(tabs), 3);
}

TEST_F(Tabs, EmbeddedPaneMovesKeepingItsWindowPosition)
{
    ControlRef pane = fixtureControl(panes, 5001);
    ASSERT_EQ(EmbedControl(pane, tabs), noErr);
    EXPECT_EQ(GetControlOwner(pane), main);
    // Controls inside the pane change windows with it: 123 is now found through main.
    ControlRef nested = fixtureControl(main, 123);
    EXPECT_EQ(GetControlOwner(nested), main);
    ControlID id{'TVAX', 5001};
    ControlRef none = nullptr;
    // The pane has left its first window's lookup as well, so an ID finds it in one window only.
    EXPECT_EQ(GetControlByID(panes, &id, &none), errUnknownControl);
    QWidget* content = tw::contentOf(tw::widgetOf(main));
    // Measured from the window's content area, not from the tab control it now sits in.
    EXPECT_EQ(tw::widgetOf(pane)->mapTo(content, QPoint(0, 0)), QPoint(30, 40));
    // Embedding it again is harmless.
    EXPECT_EQ(EmbedControl(pane, tabs), noErr);
}

TEST_F(Tabs, PanesShowAndHideWhicheverTabIsSelected)
{
    ControlRef card = fixtureControl(panes, 5001);
    ControlRef about = fixtureControl(panes, 5007);
    EmbedControl(card, tabs);
    EmbedControl(about, tabs);
    ShowWindow(main);
    SetControlVisibility(card, false, true);
    SetControlVisibility(about, true, true);
    // Choosing the third tab changes neither pane's visibility. The panes are then swapped while
    // the value stays 3, and they still obey SetControlVisibility alone.
    SetControl32BitValue(tabs, 3);
    EXPECT_FALSE(tw::widgetOf(card)->isVisible());
    EXPECT_TRUE(tw::widgetOf(about)->isVisible());
    SetControlVisibility(about, false, true);
    SetControlVisibility(card, true, true);
    EXPECT_TRUE(tw::widgetOf(card)->isVisible());
    EXPECT_FALSE(tw::widgetOf(about)->isVisible());
}

TEST_F(Tabs, ChoosingATabIsAHitAlsoForTheShownOne)
{
    std::vector<SInt32> values;
    InstallControlEventHandler(tabs, recordTabValue, 1, &kHit, &values, nullptr);
    QTabBar* bar = widgetAs<QTabWidget>(tabs)->tabBar();
    // Qt index 1 is value 2. The bar then stays on that tab, so only the tabBarClicked signal can
    // report the second choice, and it yields a second 2.
    bar->setCurrentIndex(1);
    widgetAs<QTabWidget>(tabs)->tabBarClicked(1);
    EXPECT_EQ(values, (std::vector<SInt32>{2, 2}));
    // Selected by the program: no hit.
    SetControl32BitValue(tabs, 1);
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(Tabs, CommandsOfEmbeddedControlsReachTheWindow)
{
    std::vector<UInt32> commands;
    // The handler is on main, though the check box was loaded with the other window; its command
    // follows the present owner.
    InstallWindowEventHandler(main, recordCommand, 1, &kCommand, &commands, nullptr);
    EmbedControl(fixtureControl(panes, 5001), tabs);
    widgetAs<QCheckBox>(fixtureControl(main, 123))->click();
    EXPECT_EQ(commands, std::vector<UInt32>{'Disc'});
}
