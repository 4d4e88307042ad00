/*
 * The test sets a menu bar from a nib and checks that it appears in a window that already exists
 * and in one made later. It then triggers menu items and follows their commands to a handler on
 * the application, ending with Quit, which has to stop the event loop.
 */
#include "CarbonTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

struct Commands {
    std::vector<UInt32> ids;
    std::vector<UInt32> attributes;
};

// Leaves every command unhandled, so that 'quit' still has its default effect after being
// recorded.
OSStatus recordCommand(EventHandlerCallRef, EventRef event, void* data)
{
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    static_cast<Commands*>(data)->ids.push_back(command.commandID);
    static_cast<Commands*>(data)->attributes.push_back(command.attributes);
    return eventNotHandledErr;
}

const EventTypeSpec kCommand = {kEventClassCommand, kEventCommandProcess};

// Looks one level deep and compares the whole text. Each action in the bar must carry a menu, as
// its pointer is used unchecked; null means no item matched.
QAction* findAction(QMenuBar* bar, const QString& text)
{
    for (QAction* menu : bar->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

} // namespace

TEST(MenuBar, MainWindowsShowTheApplicationMenuAndTheNibsMenus)
{
    WindowRef window = loadFixtureWindow("Main");
    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    ASSERT_EQ(SetMenuBarFromNib(nib, CFSTR("MenuBar")), noErr);
    DisposeNibReference(nib);

    QMenuBar* bar = qobject_cast<QMainWindow*>(tw::widgetOf(window))->menuBar();
    // The nib's own "Card" menu comes second, after a menu bearing the application's name.
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "Carbon Tests");
    EXPECT_EQ(bar->actions()[1]->text(), "Card");
    // Windows made later get it too.
    WindowRef second = loadFixtureWindow("Main");
    EXPECT_EQ(qobject_cast<QMainWindow*>(tw::widgetOf(second))->menuBar()->actions().size(), 2);

    Commands commands;
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(recordCommand, 1, &kCommand, &commands, &handler);
    findAction(bar, "About")->trigger();
    QAction* quit = findAction(bar, "Quit Carbon Tests");
    ASSERT_NE(quit, nullptr);
    // Quit has to arrive while the loop runs. About needs no loop, as its command is delivered
    // during trigger().
    QMetaObject::invokeMethod(quit, [quit] { quit->trigger(); }, Qt::QueuedConnection);
    RunApplicationEventLoop();
    EXPECT_EQ(commands.ids, (std::vector<UInt32>{'abou', 'quit'}));
    EXPECT_EQ(commands.attributes[0], UInt32(kHICommandFromMenu));
    // The handler sits on the application and points to a local record, so it must go before the
    // test ends.
    RemoveEventHandler(handler);
    DisposeWindow(window);
    DisposeWindow(second);
}
