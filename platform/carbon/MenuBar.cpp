/*
 * Keeps a single set of menus, the application menu and those taken from a nib's menu bar, and
 * shows the same actions in the bars of the main windows. menus() builds the application menu on
 * first use; setApplicationMenus replaces the nib part and reattaches the bars of the existing
 * windows, while a window made later needs its own attachMenuBar call. A triggered action goes
 * through sendMenuCommand to the active window's event target, or to the application's when there
 * is no such window.
 */
#include "carbon/MenuBar.h"
#include "carbon/MenuRef.h"
#include "carbon/CarbonApplication.h"
#include "carbon/ControlRef.h"
#include "carbon/WindowRef.h"
#include "carbon/WindowView.h"
#include "corefoundation/MainBundle.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <QPointer>

namespace {

struct Menus {
    QMenu* application = nullptr;
    QPointer<QWidget> form;
    QList<QAction*> nibMenus;
};

void sendMenuCommand(QAction* action)
{
    UInt32 command = tw::commandOf(action);
    if (!command)
        return;
    WindowRef window = tw::windowOf(QApplication::activeWindow());
    EventTargetRef target = window ? GetWindowEventTarget(window) : GetApplicationEventTarget();
    // The nib's actions belong to its form; the menu is where they are shown.
    QMenu* menu = nullptr;
    for (QObject* shownIn : action->associatedObjects())
        if ((menu = qobject_cast<QMenu*>(shownIn)))
            break;
    // Items count from 1, so the third action gives 3; an action shown in no menu gives 0 and a
    // null menu.
    MenuItemIndex item = menu ? MenuItemIndex(menu->actions().indexOf(action) + 1) : 0;
    tw::sendCommand(target, command, kHICommandFromMenu, menu ? tw::menuOf(menu) : nullptr, item);
}

void armMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        // An action that opens a submenu is not connected itself. The action is also the
        // connection's context, so the connection ends with it.
        if (action->menu())
            armMenu(action->menu());
        else if (tw::commandOf(action))
            QObject::connect(action, &QAction::triggered, action, [action] { sendMenuCommand(action); });
    }
}

Menus& menus()
{
    static Menus m;
    if (!m.application) {
        const auto& bundle = tw::mainBundle();
        QString name = QString::fromStdString(bundle.name.empty() ? bundle.identifier : bundle.name);
        m.application = new QMenu(name);
        QAction* quit = m.application->addAction(QObject::tr("Quit %1").arg(name));
        quit->setProperty("command", "quit");
        quit->setShortcut(QKeySequence::Quit);
        armMenu(m.application);
    }
    return m;
}

} // namespace

namespace tw {

void setApplicationMenus(QMenuBar* menuBar, QWidget* root)
{
    Menus& m = menus();
    // nibMenus holds plain pointers into the old form, so it is refilled before that form is
    // deleted; the same root again keeps its form.
    m.nibMenus.clear();
    for (QAction* action : menuBar->actions())
        if (QMenu* menu = action->menu()) {
            armMenu(menu);
            m.nibMenus.append(action);
        }
    if (m.form != root)
        delete m.form;
    m.form = root;
    for (WindowRef window : allWindows())
        attachMenuBar(widgetOf(window));
}

void attachMenuBar(QWidget* topLevel)
{
    auto main = qobject_cast<QMainWindow*>(topLevel);
    if (!main)
        return;
    Menus& m = menus();
    QMenuBar* bar = main->menuBar();
    // Clearing only detaches the actions, so the shared menus survive and a repeated call does not
    // show them twice.
    bar->clear();
    bar->addMenu(m.application);
    bar->addActions(m.nibMenus);
    if (WindowView* view = viewOf(windowOf(main)); view && !main->isVisible())
        view->takeSize();
}

std::vector<QMenu*> applicationMenus()
{
    Menus& m = menus();
    std::vector<QMenu*> list{m.application};
    for (QAction* action : m.nibMenus)
        if (action->menu())
            list.push_back(action->menu());
    return list;
}

} // namespace tw
