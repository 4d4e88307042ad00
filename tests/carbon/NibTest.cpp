/*
 * These tests check loading from nibs, with its error codes for absent or unsuitable objects, and
 * the choice of the folder that resources come from.
 */
#include "CarbonTestSupport.h"
#include "corefoundation/MainBundle.h"

#include <QMainWindow>
#include <QMenuBar>

TEST(Nib, WindowsLoadByNameHidden)
{
    WindowRef window = loadFixtureWindow("Main");
    ASSERT_NE(window, nullptr);
    // Loading only builds the window; it stays hidden until ShowWindow.
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(tw::widgetOf(window)->windowTitle(), "Fixture");
    ShowWindow(window);
    EXPECT_TRUE(IsWindowVisible(window));
    HideWindow(window);
    EXPECT_FALSE(IsWindowVisible(window));
    DisposeWindow(window);
}

TEST(Nib, MissingNibsAndObjectsAreErrors)
{
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReference(CFSTR("absent"), &nib), kIBCarbonRuntimeCantFindNibFile);
    ASSERT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("NoSuchWindow"), &window), kIBCarbonRuntimeCantFindObject);
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("NoSuchMenuBar")), kIBCarbonRuntimeCantFindObject);
    // "Panes" is in the nib but is a window, so the error differs from that for a name not found.
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("Panes")), kIBCarbonRuntimeObjectNotOfRequestedType);
    DisposeNibReference(nib);
}

TEST(Nib, ResourcesFolderIsTheInstalledOneWhenItExists)
{
    // The main bundle is shared by the whole process; it is put back at the end so that later
    // tests find it unchanged.
    tw::MainBundle saved = tw::mainBundle();
    // "." names the executable's own folder, which exists.
    tw::registerMainBundle("id", "Name", ".", "/source/resources");
    EXPECT_NE(tw::mainBundle().resourcesFolder, "/source/resources");
    EXPECT_TRUE(tw::mainBundle().singleInstance);
    // This folder does not exist, so the last argument is used as the fallback.
    tw::registerMainBundle("id", "Name", "no-such-folder", "/source/resources");
    EXPECT_EQ(tw::mainBundle().resourcesFolder, "/source/resources");
    EXPECT_EQ(tw::mainBundle().name, "Name");
    tw::setMainBundle(saved);
}
