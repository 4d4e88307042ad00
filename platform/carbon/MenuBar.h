#pragma once
// Platform-internal: the application's menu bar, shown in every main window:
// the application menu (Quit) and the menus of the nib's menu bar. A menu
// item with a command sends it to the active window, or to the application.
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace tw {

// Takes over the menus of menuBar; its form (root) is kept alive with them.
void setApplicationMenus(QMenuBar* menuBar, QWidget* root);
// Gives a main window the application's menu bar (again after a change).
void attachMenuBar(QWidget* topLevel);
// The application menu, then the nib's menus, in menu bar order.
std::vector<QMenu*> applicationMenus();

} // namespace tw
