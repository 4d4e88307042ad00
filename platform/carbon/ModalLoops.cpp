/*
 * Runs nested event loops for modal windows and can end them from outside.
 * RunAppModalLoopForWindow enters its loop in running() and blocks; QuitAppModalLoopForWindow and
 * endModalLoops find loops there and ask them to exit, and the blocked call then removes its own
 * entry. SetThemeCursor stands apart and sets the cursor for the whole application.
 */
#include "carbon/ModalLoops.h"
#include "carbon/ModalLoopEnd.h"
#include "carbon/CarbonApplication.h"
#include "carbon/WindowRef.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>

#include <algorithm>
#include <vector>

namespace {

struct ModalLoop {
    WindowRef window;
    QEventLoop* loop;
};

// Innermost last.
std::vector<ModalLoop>& running()
{
    static std::vector<ModalLoop> loops;
    return loops;
}

void setModality(QWidget* widget, Qt::WindowModality modality)
{
    if (widget->windowModality() == modality)
        return;
    // Qt takes a new modality only while the window is hidden.
    bool shown = widget->isVisible();
    if (shown)
        widget->hide();
    widget->setWindowModality(modality);
    if (shown)
        widget->show();
}

} // namespace

OSStatus RunAppModalLoopForWindow(WindowRef window)
{
    QWidget* widget = tw::widgetOf(window);
    if (!widget)
        return paramErr;
    tw::CarbonApplication::instance();
    Qt::WindowModality before = widget->windowModality();
    setModality(widget, Qt::ApplicationModal);
    QEventLoop loop;
    // The window may be destroyed while the loop runs. The connection below then ends the loop,
    // and the guard keeps the modality from being restored on a dead widget.
    QPointer<QWidget> guard(widget);
    auto connection = QObject::connect(widget, &QObject::destroyed, &loop, &QEventLoop::quit);
    running().push_back({window, &loop});
    loop.exec();
    auto& loops = running();
    loops.erase(std::remove_if(loops.begin(), loops.end(), [&](const ModalLoop& m) { return m.loop == &loop; }),
                loops.end());
    QObject::disconnect(connection);
    if (guard)
        setModality(guard, before);
    return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window)
{
    auto& loops = running();
    // Searched from the innermost loop, so a window with two loops running has the later one ended
    // first.
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        if (it->window == window) {
            it->loop->exit();
            return noErr;
        }
    return paramErr;
}

namespace tw {

void endModalLoops()
{
    // exit only asks a loop to return and removes no entry, so the list stays unchanged during
    // this walk.
    for (const ModalLoop& m : running())
        m.loop->exit();
    // A popup that refuses to close would stay the active one and keep this going for good, hence
    // the break.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // Rejecting makes a dialog's exec return as if the user had cancelled.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isModal() && dialog->isVisible())
            dialog->reject();
}

} // namespace tw

OSStatus SetThemeCursor(ThemeCursor cursor)
{
    if (!qApp)
        return paramErr;
    // Override cursors form a stack. Emptying it first keeps repeated watch cursors from piling
    // up, and for other values leaves the widgets' own cursors showing.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor == kThemeWatchCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return noErr;
}
