#pragma once
// Menus: those of the menu bar (from the nib), the menus of pop-up controls,
// and pop-up menus the program makes. Items count from 1 and include the
// separators; a check mark is the only mark.
#include "carbon/Controls.h"
#include "quickdraw/QuickDrawTypes.h"

typedef UInt32 MenuCommand;
typedef SInt16 MenuID;
typedef UInt32 MenuItemAttributes;

enum : MenuItemAttributes { kMenuItemAttrHidden = 1u << 5 };
enum : OSStatus { menuItemNotFoundErr = -5620 };
enum : MenuID { kInsertHierarchicalMenu = -1 };

// The itemIndex-th item (from 1) with the command; menu null searches the
// menu bar, menu by menu.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu,
                                     MenuItemIndex* outIndex);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
// Texts are Mac Roman; metacharacters are not looked at here.
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param itemString);
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem);
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
// Only kMenuItemAttrHidden is known.
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setTheseAttributes,
                                  MenuItemAttributes clearTheseAttributes);

// The menu of a pop-up control; null for other controls.
MenuRef GetControlPopupMenuHandle(ControlRef control);

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle);
// Appends the items of data, with the platform's metacharacters: ';' or a
// return separates items, an item starting with '-' is a separator, '('
// disables an item, '!' with a character marks it, and '<', '/' and '^' with
// a character (style, key and icon) are taken out of the text.
void AppendMenu(MenuRef menu, ConstStr255Param data);
// A pop-up menu (kInsertHierarchicalMenu) is known by its id until DeleteMenu.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
void DisposeMenu(MenuRef menu);
// Shows the menu with its top-left corner at global (left, top) until the
// user chooses or dismisses it: menu id << 16 | item, or 0.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem);
