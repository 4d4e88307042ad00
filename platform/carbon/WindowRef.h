#pragma once
// Platform-internal: a window is a top-level widget and an event target.
#include "carbon/EventDispatch.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tw {
class WindowView;
}

struct OpaqueWindowPtr final : OpaqueEventTargetRef {
    QPointer<QWidget> widget;
    // Owned by the widget.
    tw::WindowView* view = nullptr;
    EventTargetRef container() const override;
    // The close box disposes of a window that no handler kept.
    OSStatus standardHandling(EventRef event) override;
};

namespace tw {

// Makes a window of a top-level widget loaded from a nib; the window owns it.
WindowRef adoptWindow(QWidget* topLevel);
// The window of a widget's top-level widget; null when it is none of ours.
WindowRef windowOf(QWidget* widget);
QWidget* widgetOf(WindowRef window);
// Where controls live and window coordinates start: a main window's central
// widget, else the window itself.
QWidget* contentOf(QWidget* topLevel);
std::vector<WindowRef> allWindows();

} // namespace tw
