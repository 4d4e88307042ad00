/*
 * Input enters at the QWindow so that Qt's own dispatch picks the receiving widget, as with real
 * input. Tests derive from the fixture, which puts the window at a fixed place and size, and give
 * points in content coordinates that the helpers convert. The window must be shown before any
 * input is sent, because the QWindow does not exist earlier.
 */
#pragma once
// A window of the fixture nib placed on the screen, and input for it as the
// window system delivers it: to the QWindow, before any widget.
#include "CarbonTestSupport.h"
#include "carbon/KeyCodes.h"
#include "carbon/WindowView.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

// Sends the press alone, with no release after it; repeat marks it as coming from a key held down.
inline void sendKey(WindowRef target, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
                    bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text, repeat);
    QCoreApplication::sendEvent(tw::widgetOf(target)->windowHandle(), &event);
}

class DrawnWindow : public testing::Test {
protected:
    void SetUp() override
    {
        window = loadFixtureWindow("MainWindow");
        ASSERT_NE(window, nullptr);
        MoveWindow(window, 100, 80, false);
        SizeWindow(window, 215, 165, false);
        ShowWindow(window);
        drainQtEvents();
    }
    void TearDown() override
    {
        // Modifiers held for testing are not tied to the window, so they are cleared here lest
        // they reach the next test.
        tw::holdModifiersForTesting(std::nullopt);
        DisposeWindow(window);
        drainQtEvents();
    }
    QWidget* top() { return tw::widgetOf(window); }
    QWidget* content() { return tw::contentOf(top()); }

    // at is in content coordinates.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event carries the point twice, relative to the top-level widget and to the screen,
        // and both must name the same spot.
        QMouseEvent event(type, QPointF(content()->mapTo(top(), at)), QPointF(content()->mapToGlobal(at)), button,
                          held, modifiers);
        QCoreApplication::sendEvent(top()->windowHandle(), &event);
    }
    // angleY is in Qt's units, 120 to a notch, positive when the wheel turns away from the user.
    void wheel(QPoint at, int angleY)
    {
        QWheelEvent event(QPointF(content()->mapTo(top(), at)), QPointF(content()->mapToGlobal(at)), QPoint(),
                          QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(top()->windowHandle(), &event);
    }
    WindowRef window = nullptr;
};
