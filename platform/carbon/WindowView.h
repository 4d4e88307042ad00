#pragma once
// Platform-internal: what a window adds to its top-level widget: the port
// its content presents, the events of its content, and its mouse and
// keyboard input, taken from its QWindow before any widget sees it.
#include "carbon/WindowEvents.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tw {

class WindowView : public QObject {
public:
    WindowView(WindowRef window, QWidget* topLevel);
    ~WindowView() override;

    GrafPtr port();
    QWidget* content() const;
    // Global position of the content's top-left corner.
    QPoint contentOrigin() const;
    // Draw content follows from the event loop.
    void invalidate();
    // Shows what the port holds now.
    void present();
    // Puts the content's corner there; the frame goes around it.
    void moveContentTo(QPoint global);
    void sizeContentTo(QSize size);
    // The content's size and place as they are now count as known: no bounds
    // change is sent for them (a hidden window's new menu bar is no change).
    void takeSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendWindowEvent(UInt32 kind, UInt32 attributes = 0);
    void drawContent();
    bool mouse(QEvent* event);
    bool wheel(QEvent* event);
    bool key(QEvent* event);
    // Lays the top-level out, so that the content has its real size.
    void settle() const;

    WindowRef window_;
    QPointer<QWidget> top_;
    QPointer<QWidget> content_;
    QPointer<QObject> input_;
    GrafPtr port_ = nullptr;
    bool drawPending_ = false;
    bool controlTracking_ = false;
    int wheelRest_[2] = {0, 0};
    // The content's size as the program knows it: set by the program or
    // told in the last bounds change.
    QSize reportedSize_;
    QPoint reportedOrigin_;

};

WindowView* viewOf(WindowRef window);

} // namespace tw
