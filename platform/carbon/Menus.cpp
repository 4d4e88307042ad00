/*
 * Implements the menu calls on the MenuRef wrappers and Qt's menus. Item numbers from callers
 * start at 1 and pass inRange before 1 is taken off for the wrapper, so a call on a missing item
 * does nothing or returns an error. A pop-up menu is made by NewMenu, filled by AppendMenu, shown
 * by PopUpMenuSelect and freed by DisposeMenu; InsertMenu and DeleteMenu only enter it by id and
 * take it out again. Calls that need a real QMenu get it from qmenuOf and leave a combo box's menu
 * alone.
 */
#include "carbon/CarbonApplication.h"
#include "carbon/MenuBar.h"
#include "carbon/MenuRef.h"
#include "carbon/ControlRef.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>

#include <map>

namespace {

// Pop-up menus inserted by the program, by id.
std::map<MenuID, QPointer<QMenu>>& insertedMenus()
{
    // The map does not own the menus: one that is disposed of leaves a null entry until
    // DeleteMenu, or until another menu is inserted under its id.
    static std::map<MenuID, QPointer<QMenu>> menus;
    return menus;
}

bool inRange(MenuRef menu, MenuItemIndex item) { return menu && item >= 1 && item <= menu->count(); }

// Depth first, menu by menu, as the items appear.
bool findCommand(QMenu* menu, MenuCommand command, UInt32& remaining, MenuRef* outMenu, MenuItemIndex* outIndex)
{
    const auto actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // The count goes down only on a match, and remaining is shared with the submenus and with
        // the caller's next menu. For itemIndex 2 the first match takes it from 2 to 1, the second
        // to 0, which ends the search.
        if (tw::commandOf(actions[i]) == command && --remaining == 0) {
            if (outMenu)
                *outMenu = tw::menuOf(menu);
            if (outIndex)
                *outIndex = MenuItemIndex(i + 1);
            return true;
        }
        // outMenu then names the submenu that holds the item, not the menu the search began with.
        if (QMenu* sub = actions[i]->menu(); sub && findCommand(sub, command, remaining, outMenu, outIndex))
            return true;
    }
    return false;
}

// One item of AppendMenu's data, with its metacharacters applied.
void appendItem(QMenu* menu, const QString& data)
{
    // Only a leading '-' makes a separator; further on it is ordinary text.
    if (data.startsWith('-')) {
        menu->addSeparator();
        return;
    }
    QString text;
    bool enabled = true;
    bool marked = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QChar c = data[i];
        if (c == '(') {
            // Taken out of the text wherever it stands: "(Paste/V" becomes a disabled item
            // "Paste".
            enabled = false;
        } else if ((c == '!' || c == '<' || c == '/' || c == '^') && i + 1 < data.size()) {
            if (c == '!')
                marked = data[i + 1] != QChar(0);
            // Skips the character that belongs to the metacharacter, so "!xBold" is a marked
            // "Bold". As the last character a metacharacter has no partner and stays in the text.
            ++i;
        } else {
            text += c;
        }
    }
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    if (marked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

} // namespace

OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu,
                                     MenuItemIndex* outIndex)
{
    // Counting down from 0 would wrap around in the unsigned counter and not stop at the first
    // match.
    if (itemIndex == 0)
        return paramErr;
    UInt32 remaining = itemIndex;
    if (!menu) {
        for (QMenu* barMenu : tw::applicationMenus())
            if (findCommand(barMenu, commandID, remaining, outMenu, outIndex))
                return noErr;
        return menuItemNotFoundErr;
    }
    if (QMenu* qmenu = tw::qmenuOf(menu))
        return findCommand(qmenu, commandID, remaining, outMenu, outIndex) ? OSStatus(noErr) : OSStatus(menuItemNotFoundErr);
    // A combo box's menu has no submenus, so a flat walk is enough.
    for (int i = 0; i < menu->count(); ++i)
        if (menu->command(i) == commandID && --remaining == 0) {
            if (outMenu)
                *outMenu = menu;
            if (outIndex)
                *outIndex = MenuItemIndex(i + 1);
            return noErr;
        }
    return menuItemNotFoundErr;
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked)
{
    if (inRange(menu, item))
        menu->setChecked(item - 1, checked);
}

void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param itemString)
{
    if (inRange(menu, item) && itemString)
        menu->setText(item - 1, tw::textOf(itemString));
}

OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem)
{
    if (!menu || !text)
        return paramErr;
    // Inserting after item n, counted from 1, is inserting before index n, counted from 0: 2 puts
    // the text between the second and third items, 0 puts it first, and a number past the end
    // appends.
    menu->insert(std::min<int>(afterItem, menu->count()), tw::textOf(text));
    return noErr;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (inRange(menu, item))
        menu->setEnabled(item - 1, true);
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (inRange(menu, item))
        menu->setEnabled(item - 1, false);
}

OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setTheseAttributes,
                                  MenuItemAttributes clearTheseAttributes)
{
    if (!inRange(menu, item))
        return menuItemNotFoundErr;
    // Setting wins when both masks hold the bit; other bits are ignored and still give noErr.
    if (setTheseAttributes & kMenuItemAttrHidden)
        menu->setHidden(item - 1, true);
    else if (clearTheseAttributes & kMenuItemAttrHidden)
        menu->setHidden(item - 1, false);
    return noErr;
}

MenuRef GetControlPopupMenuHandle(ControlRef control)
{
    // A control of another kind casts to null, and menuOf passes the null on.
    return tw::menuOf(qobject_cast<QComboBox*>(tw::widgetOf(control)));
}

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle)
{
    // Qt needs its application object before a widget is made, so this comes before the QMenu.
    tw::CarbonApplication::instance();
    // The menu has no parent, so it lives until DisposeMenu.
    MenuRef menu = tw::menuOf(new QMenu(menuTitle ? tw::textOf(menuTitle) : QString()));
    menu->id = menuID;
    return menu;
}

void AppendMenu(MenuRef menu, ConstStr255Param data)
{
    QMenu* qmenu = tw::qmenuOf(menu);
    if (!qmenu || !data)
        return;
    QString items = tw::textOf(data);
    // Empty parts are kept: "A;;B" appends three items, the middle one without text.
    for (const QString& item : items.split(QRegularExpression("[;\r]")))
        appendItem(qmenu, item);
}

void InsertMenu(MenuRef menu, MenuID)
{
    if (QMenu* qmenu = tw::qmenuOf(menu))
        insertedMenus()[menu->id] = qmenu;
}

void DeleteMenu(MenuID menuID) { insertedMenus().erase(menuID); }

void DisposeMenu(MenuRef menu)
{
    // A menu with a parent is left to that parent. Deleting the QMenu also deletes its wrapper, so
    // the MenuRef is invalid afterwards.
    if (QMenu* qmenu = tw::qmenuOf(menu); qmenu && !qmenu->parent())
        delete qmenu;
}

SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem)
{
    QMenu* qmenu = tw::qmenuOf(menu);
    if (!qmenu)
        return 0;
    const auto actions = qmenu->actions();
    QAction* preselected = popUpItem >= 1 && popUpItem <= actions.size() ? actions[popUpItem - 1] : nullptr;
    // With a preselected item Qt places that item at the point; with null it places the menu's
    // corner there.
    QAction* chosen = qmenu->exec(QPoint(left, top), preselected);
    qsizetype index = chosen ? actions.indexOf(chosen) : -1;
    // Menu id 128 and the third item give 0x00800003.
    return index < 0 ? 0 : SInt32(UInt32(UInt16(menu->id)) << 16 | UInt32(index + 1));
}
