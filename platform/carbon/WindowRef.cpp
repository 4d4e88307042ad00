/*
 * Ties a top-level Qt widget to the WindowRef that programs hold. adoptWindow creates the record,
 * its close filter and its view, and enters it in the registry; from then on the widget's life
 * decides the record's. A click on the close box travels as a window-close event, and
 * standardHandling disposes of the window if that event reaches it. DisposeWindow schedules the
 * deletion, and the widget's destroyed signal finally unregisters and frees the record.
 */
#include "carbon/WindowRef.h"
#include "carbon/CarbonApplication.h"
#include "carbon/Window.h"
#include "carbon/WindowView.h"

#include <QCloseEvent>
#include <QMainWindow>

#include <algorithm>

namespace {

std::vector<WindowRef>& registry()
{
    static std::vector<WindowRef> windows;
    return windows;
}

// The close box becomes the window-close event; the window itself never
// closes on its own.
class CloseBoxFilter : public QObject {
public:
    explicit CloseBoxFilter(WindowRef window, QObject* parent) : QObject(parent), window_(window) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Ignoring tells Qt that the close was refused, so the widget stays open; returning true
        // below keeps the event from the widget's own close handling.
        event->ignore();
        EventRef close = tw::makeEvent(kEventClassWindow, kEventWindowClose);
        WindowRef window = window_;
        SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
        SendEventToEventTarget(close, GetWindowEventTarget(window_));
        ReleaseEvent(close);
        return true;
    }

private:
    WindowRef window_;
};

} // namespace

EventTargetRef OpaqueWindowPtr::container() const { return tw::CarbonApplication::instance().target(); }

OSStatus OpaqueWindowPtr::standardHandling(EventRef event)
{
    if (GetEventClass(event) != kEventClassWindow || GetEventKind(event) != kEventWindowClose)
        return eventNotHandledErr;
    DisposeWindow(this);
    return noErr;
}

namespace tw {

WindowRef adoptWindow(QWidget* topLevel)
{
    auto window = new OpaqueWindowPtr();
    window->widget = topLevel;
    // windowOf reads this back from any widget inside the window; on a foreign top-level the
    // property is missing and reads as null.
    topLevel->setProperty("tw.window", QVariant::fromValue<void*>(window));
    topLevel->installEventFilter(new CloseBoxFilter(window, topLevel));
    window->view = new tw::WindowView(window, topLevel);
    // The record is freed here, so a WindowRef must not be used once its widget is gone.
    QObject::connect(topLevel, &QObject::destroyed, [window] {
        auto& list = registry();
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
        delete window;
    });
    registry().push_back(window);
    return window;
}

WindowRef windowOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    return static_cast<WindowRef>(widget->window()->property("tw.window").value<void*>());
}

QWidget* widgetOf(WindowRef window) { return window ? window->widget.data() : nullptr; }

QWidget* contentOf(QWidget* topLevel)
{
    auto main = qobject_cast<QMainWindow*>(topLevel);
    return main && main->centralWidget() ? main->centralWidget() : topLevel;
}

// A copy, so the registry may change while a caller walks the list.
std::vector<WindowRef> allWindows() { return registry(); }

} // namespace tw

EventTargetRef GetWindowEventTarget(WindowRef window) { return window; }

void ShowWindow(WindowRef window)
{
    if (QWidget* w = tw::widgetOf(window))
        w->show();
}

void HideWindow(WindowRef window)
{
    if (QWidget* w = tw::widgetOf(window))
        w->hide();
}

Boolean IsWindowVisible(WindowRef window)
{
    QWidget* w = tw::widgetOf(window);
    return w && w->isVisible();
}

void SelectWindow(WindowRef window)
{
    if (QWidget* w = tw::widgetOf(window)) {
        w->raise();
        w->activateWindow();
    }
}

void DisposeWindow(WindowRef window)
{
    // The window stays registered until the event loop deletes the widget; a second call before
    // then finds it again and repeats these steps.
    QWidget* w = tw::widgetOf(window);
    if (!w)
        return;
    w->hide();
    // Handlers of the window may still be running.
    w->deleteLater();
    // Clearing the list alone would not tell code that still holds a handler that it has been
    // removed.
    for (auto& h : window->handlers)
        h->removed = true;
    window->handlers.clear();
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title)
{
    QWidget* w = tw::widgetOf(window);
    if (!w || !title)
        return paramErr;
    w->setWindowTitle(QString::fromStdString(tw::utf8(title)));
    return noErr;
}
