/*
 * Drives the Carbon menu calls and checks their effect on the Qt objects behind them: a call goes
 * in through a MenuRef and the result is read from the QMenu's actions or from a combo box. The
 * menu bar tests first load the bar from the "main" nib and then find items by command. The other
 * tests build a menu by hand or take the one a pop-up control owns. The application handler leaves
 * the last command in a file-scope variable for the test to read. An answer to a pop-up must be
 * queued before the call that opens it, since that call does not return until the menu closes.
 */
#include "CarbonTestSupport.h"
#include "carbon/MenuRef.h"
#include "quickdraw/TextUtils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>

#include <cstring>

namespace {

// Used as a temporary inside a call, so bytes lives until that call's full expression ends and
// must not be kept beyond it.
struct Pascal {
    explicit Pascal(const char* text) { CopyCStringToPascal(text, bytes); }
    Str255 bytes;
};

// Carbon counts items from 1 and Qt's action list from 0, so item 3 is actions()[2]. An index of 0
// or past the end would read outside the list.
QAction* item(MenuRef menu, MenuItemIndex index) { return tw::qmenuOf(menu)->actions()[index - 1]; }

// Chooses the item with the text in the pop-up menu that is open, or
// dismisses it when text is null.
void answerPopup(const char* text)
{
    // The zero timer fires once an event loop runs, which happens inside the pop-up call. The
    // lambda keeps just the pointer, so the text must still exist then; the callers pass literals.
    QTimer::singleShot(0, [text] {
        auto popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed assertion here leaves the lambda, not the test that queued it.
        ASSERT_NE(popup, nullptr);
        for (QAction* action : popup->actions())
            if (text && action->text() == text) {
                popup->setActiveAction(action);
                // Return chooses the active action, so the item has to be made active first.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(popup, &enter);
                return;
            }
        // Reached for a null text and also when no item matches; otherwise the open menu would
        // keep the test waiting.
        popup->close();
    });
}

} // namespace

TEST(Menus, ItemsOfTheMenuBarByCommand)
{
    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    ASSERT_EQ(SetMenuBarFromNib(nib, CFSTR("MenuBar")), noErr);
    // The reference can go at once: the lookups below work on the menus already made from it.
    DisposeNibReference(nib);

    MenuRef menu = nullptr;
    MenuItemIndex index = 0;
    // A null menu searches the whole menu bar. The third argument picks the match, counted from 1,
    // so asking for the second 'dele' below fails.
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'dele', 1, &menu, &index), noErr);
    EXPECT_EQ(index, 3) << "the separator counts";
    EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 'dele', 2, &menu, &index), menuItemNotFoundErr);
    EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 'mspr', 1, &menu, &index), menuItemNotFoundErr);

    // Works on the menu and index from the first lookup, after two lookups that failed.
    SetMenuItemText(menu, index, Pascal("Delete In 3").bytes);
    DisableMenuItem(menu, index);
    EXPECT_EQ(item(menu, index)->text(), "Delete In 3");
    EXPECT_FALSE(item(menu, index)->isEnabled());
    EnableMenuItem(menu, index);
    EXPECT_TRUE(item(menu, index)->isEnabled());

    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'inpu', 1, &menu, &index), noErr);
    CheckMenuItem(menu, index, true);
    EXPECT_TRUE(item(menu, index)->isChecked());
    CheckMenuItem(menu, index, false);
    EXPECT_FALSE(item(menu, index)->isChecked());
    CheckMenuItem(menu, 9, true); // no such item: nothing
}

namespace {

HICommand gCommand{};

// Copies the command out because the event need not outlive the handler; noErr reports the command
// as handled.
OSStatus keepCommand(EventHandlerCallRef, EventRef event, void*)
{
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof gCommand, nullptr, &gCommand);
    return noErr;
}

} // namespace

TEST(Menus, AChosenItemSendsItsCommandWithItsMenuAndIndex)
{
    const EventTypeSpec command = {kEventClassCommand, kEventCommandProcess};
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(keepCommand, 1, &command, nullptr, &handler);
    MenuRef menu = nullptr;
    MenuItemIndex index = 0;
    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    ASSERT_EQ(SetMenuBarFromNib(nib, CFSTR("MenuBar")), noErr);
    DisposeNibReference(nib);
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'dele', 1, &menu, &index), noErr);
    // No event loop runs between this and the checks, so the command has to be sent within
    // trigger().
    item(menu, index)->trigger();
    EXPECT_EQ(gCommand.commandID, UInt32('dele'));
    EXPECT_EQ(gCommand.menu.menuRef, menu);
    EXPECT_EQ(gCommand.menu.menuItemIndex, index);
    // The handler sits on the application, not on this test, and would go on overwriting gCommand
    // in later tests.
    RemoveEventHandler(handler);
}

TEST(Menus, PopUpMenuReturnsItsIdAndTheChosenItem)
{
    MenuRef menu = NewMenu(100, Pascal("").bytes);
    AppendMenu(menu, Pascal("A1 1+2").bytes);
    // AppendMenu reads marks in the text: ';' parts items, '(' disables, '-' alone is a separator,
    // '!' marks the item with the next character and '/' gives a key. That makes four items here,
    // five with the one above.
    AppendMenu(menu, Pascal("One;(Two;-;Three!\x12/T").bytes);
    CheckMenuItem(menu, 1, true);
    // A pop-up menu has to be in the menu list; this position adds it without a title in the bar.
    InsertMenu(menu, kInsertHierarchicalMenu);
    QMenu* qmenu = tw::qmenuOf(menu);
    ASSERT_EQ(qmenu->actions().size(), 5);
    EXPECT_EQ(qmenu->actions()[2]->text(), "Two");
    EXPECT_FALSE(qmenu->actions()[2]->isEnabled());
    EXPECT_TRUE(qmenu->actions()[3]->isSeparator());
    EXPECT_EQ(qmenu->actions()[4]->text(), "Three");
    EXPECT_TRUE(qmenu->actions()[4]->isChecked());
    EXPECT_TRUE(qmenu->actions()[0]->isChecked());

    answerPopup("One");
    SInt32 chosen = PopUpMenuSelect(menu, 100, 200, 0);
    // The menu ID is in the high word and the item in the low one: 100 << 16 | 2 is 6553602. "One"
    // is item 2 because "A1 1+2" comes first.
    EXPECT_EQ(chosen, SInt32(100 << 16 | 2));
    answerPopup(nullptr);
    EXPECT_EQ(PopUpMenuSelect(menu, 100, 200, 0), 0) << "dismissed";
    DeleteMenu(100);
    DisposeMenu(menu);
}

TEST(Menus, PopupControlItemsAreShownHiddenRenamedAndAdded)
{
    WindowRef dialog = loadFixtureWindow("Dialog");
    ControlRef control = fixtureControl(dialog, 2000);
    MenuRef menu = GetControlPopupMenuHandle(control);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetControlPopupMenuHandle(fixtureControl(dialog, 1006)), nullptr);
    auto combo = widgetAs<QComboBox>(control);
    SetMenuItemText(menu, 1, Pascal("ADAT1 1    ").bytes);
    // Inserts after item 3, so the new item is number 4, row 3 of the combo box, and the control's
    // maximum grows to 4.
    ASSERT_EQ(InsertMenuItemText(menu, Pascal("NONE       ").bytes, 3), noErr);
    EXPECT_EQ(GetControl32BitMaximum(control), 4);
    EXPECT_EQ(combo->itemText(0), "ADAT1 1    ");
    EXPECT_EQ(combo->itemText(3), "NONE       ");
    // The third argument sets attributes and the fourth clears them; the call further down swaps
    // the two to show the item again. Item 3 is row 2.
    ChangeMenuItemAttributes(menu, 3, kMenuItemAttrHidden, 0);
    DisableMenuItem(menu, 3);
    auto view = qobject_cast<QListView*>(combo->view());
    EXPECT_TRUE(view->isRowHidden(2));
    EXPECT_FALSE(qobject_cast<QStandardItemModel*>(combo->model())->item(2)->isEnabled());
    ChangeMenuItemAttributes(menu, 3, 0, kMenuItemAttrHidden);
    EnableMenuItem(menu, 3);
    EXPECT_FALSE(view->isRowHidden(2));
    EXPECT_EQ(ChangeMenuItemAttributes(menu, 9, kMenuItemAttrHidden, 0), menuItemNotFoundErr);
    DisposeWindow(dialog);
    drainQtEvents();
}
