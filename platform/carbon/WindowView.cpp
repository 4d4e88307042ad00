/*
 * Connects a top-level widget to its Carbon window in both directions. Event filters on the
 * QWindow, the top-level and the content turn Qt events into Carbon events sent to window_, while
 * the port keeps the drawn pixels and the content's paint event copies them to the screen. Drawing
 * is requested through invalidate and happens later from the event loop. The reported size and
 * origin hold what the program already knows, so that bounds changes are sent for real changes and
 * not for the events that merely showing a window brings.
 */
#include "carbon/WindowView.h"
#include "carbon/KeyCodes.h"
#include "carbon/WindowRef.h"
#include "quickdraw/GrafPort.h"

#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

namespace tw {
namespace {

// One wheel step as Qt counts it.
constexpr int kWheelStep = 120;

// Point holds the vertical coordinate first: x = 30, y = 40 becomes {40, 30}.
Point pointOf(QPointF global)
{
    QPoint p = global.toPoint();
    return Point{SInt16(p.y()), SInt16(p.x())};
}

EventMouseButton buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return kEventMouseButtonSecondary;
    case Qt::MiddleButton:
        return kEventMouseButtonTertiary;
    default:
        return kEventMouseButtonPrimary;
    }
}

// The byte count comes from T, so the value's C++ type must be the one that the type argument
// names.
template <typename T> void setParameter(EventRef event, EventParamName name, EventParamType type, const T& value)
{
    SetEventParameter(event, name, type, sizeof value, &value);
}

bool inMenuBar(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<QMenuBar*>(w))
            return true;
    return false;
}

} // namespace

// content_ is chosen once, here. Without a central widget it is top_ itself, and one filter then
// serves both roles.
WindowView::WindowView(WindowRef window, QWidget* topLevel)
    : QObject(topLevel), window_(window), top_(topLevel), content_(contentOf(topLevel))
{
    top_->installEventFilter(this);
    if (content_ != top_)
        content_->installEventFilter(this);
    takeSize();
}

WindowView::~WindowView() { disposePort(port_); }

GrafPtr WindowView::port()
{
    // The port is made on first use. Layout is settled first, because a window never shown may not
    // have given its content its real size yet.
    if (!port_) {
        settle();
        QSize size = content_->size();
        port_ = newPort(Rect{0, 0, SInt16(size.height()), SInt16(size.width())});
        if (!port_)
            return nullptr;
        // The port's callbacks go through a guarded pointer, so one that runs after the view is
        // gone does nothing.
        QPointer<WindowView> self(this);
        port_->globalOrigin = [self] { return self ? self->contentOrigin() : QPoint(); };
        port_->changed = [self] {
            if (self)
                self->present();
        };
    }
    return port_;
}

QWidget* WindowView::content() const { return content_; }

QPoint WindowView::contentOrigin() const { return content_ ? content_->mapToGlobal(QPoint(0, 0)) : QPoint(); }

void WindowView::invalidate()
{
    // Requests made before the queued call runs fold into one draw-content event.
    if (drawPending_)
        return;
    drawPending_ = true;
    QMetaObject::invokeMethod(this, [this] { drawContent(); }, Qt::QueuedConnection);
}

void WindowView::present()
{
    if (content_)
        content_->update();
}

void WindowView::moveContentTo(QPoint global)
{
    settle();
    // Where the content lies inside the top-level. With a menu bar 25 high, inside is (0, 25), and
    // placing the content at (100, 100) puts the top-level at (100, 75).
    QPoint inside = content_ == top_ ? QPoint(0, 0) : content_->mapTo(top_, QPoint(0, 0));
    // A top-level's geometry leaves its frame out.
    top_->setGeometry(QRect(global - inside, top_->size()));
    // A hidden window is there when it is shown; a shown one tells its move.
    if (!top_->isVisible())
        reportedOrigin_ = global;
}

void WindowView::sizeContentTo(QSize size)
{
    settle();
    // The difference is what surrounds the content. A top-level of 640 × 505 around a content of
    // 640 × 480 adds 0 × 25, so asking for 800 × 600 makes the top-level 800 × 625.
    top_->resize(size + (top_->size() - content_->size()));
    // Settled again so that the layout passes the new size on before it is read. A shown window
    // records the size it really got, which a minimum size can make larger than the one asked for.
    settle();
    // A hidden window takes its new size when it is shown.
    reportedSize_ = top_->isVisible() ? content_->size() : size;
}

void WindowView::takeSize()
{
    settle();
    reportedSize_ = content_->size();
    reportedOrigin_ = contentOrigin();
}

void WindowView::settle() const
{
    top_->ensurePolished();
    if (QLayout* layout = top_->layout())
        layout->activate();
}

void WindowView::drawContent()
{
    // Cleared before the event is sent, so a handler that invalidates again gets another draw. A
    // request that finds the window hidden is dropped; showing the window makes a new one.
    drawPending_ = false;
    if (!top_ || !top_->isVisible())
        return;
    sendWindowEvent(kEventWindowDrawContent);
    present();
}

void WindowView::sendWindowEvent(UInt32 kind, UInt32 attributes)
{
    EventRef event = makeEvent(kEventClassWindow, kind);
    setParameter(event, kEventParamDirectObject, typeWindowRef, window_);
    if (kind == kEventWindowBoundsChanged) {
        QRect area(contentOrigin(), content_->size());
        setParameter(event, kEventParamAttributes, typeUInt32, attributes);
        setParameter(event, kEventParamCurrentBounds, typeQDRectangle, rectFrom(area));
    }
    SendEventToEventTarget(event, window_);
    ReleaseEvent(event);
}

bool WindowView::eventFilter(QObject* watched, QEvent* event)
{
    // Input is caught at the QWindow, before Qt hands it to a widget. Returning true therefore
    // keeps it from the controls, and false lets it go on to them.
    if (watched == input_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return mouse(event);
        case QEvent::Wheel:
            return wheel(event);
        case QEvent::KeyPress:
            return key(event);
        default:
            return false;
        }
    }
    if (watched == top_) {
        switch (event->type()) {
        case QEvent::Show:
            // The QWindow exists only once the window has been made native, so it is hooked on
            // show; if Qt has made a new one since, that one is hooked instead.
            if (QWindow* handle = top_->windowHandle(); handle && handle != input_) {
                handle->installEventFilter(this);
                input_ = handle;
            }
            invalidate();
            break;
        case QEvent::WindowActivate:
            sendWindowEvent(kEventWindowActivated);
            break;
        case QEvent::WindowDeactivate:
            sendWindowEvent(kEventWindowDeactivated);
            break;
        case QEvent::Move:
            // As for sizes: showing a window is no move of it.
            if (contentOrigin() != reportedOrigin_) {
                reportedOrigin_ = contentOrigin();
                sendWindowEvent(kEventWindowBoundsChanged, kWindowBoundsChangeOriginChanged);
            }
            break;
        default:
            break;
        }
    }
    // Not an else branch: when the content is the top-level itself, both blocks must see the
    // event.
    if (watched == content_) {
        if (event->type() == QEvent::Resize) {
            // The port is resized before the bounds change is sent, so a handler that draws at
            // once draws into a port of the new size.
            if (port_)
                resizePort(port_, content_->width(), content_->height());
            // Showing a window delivers the resizes it had while hidden;
            // only a size it has not had yet is a change.
            if (content_->size() != reportedSize_) {
                // Stored before sending, so a resize made by the handler is compared with this
                // size and not with the old one.
                reportedSize_ = content_->size();
                sendWindowEvent(kEventWindowBoundsChanged, kWindowBoundsChangeSizeChanged);
            }
        } else if (event->type() == QEvent::Paint && port_) {
            // The filter runs before the widget's own painting, so the port's pixels lie beneath
            // that painting and beneath the child controls.
            QPainter painter(content_);
            painter.drawImage(0, 0, port_->pixels);
        }
    }
    return false;
}

bool WindowView::mouse(QEvent* event)
{
    auto m = static_cast<QMouseEvent*>(event);
    UInt32 kind = 0;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Qt sends the second press of a double click as a press too; that
        // one is the second mouse-down.
        return false;
    case QEvent::MouseButtonPress: {
        // childAt gives null on the bare top-level; that and the content itself count as the
        // program's area, and any other widget as a control. A press in the menu bar stays with Qt
        // and leaves controlTracking_ as it was.
        QWidget* hit = top_->childAt(m->position().toPoint());
        if (inMenuBar(hit))
            return false;
        // A control tracks the mouse from its press to the release.
        controlTracking_ = hit && hit != content_;
        kind = kEventMouseDown;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (controlTracking_) {
            // Tracking lasts until the last button is up: with left and right both held on a
            // control, releasing one keeps it going.
            controlTracking_ = m->buttons() != Qt::NoButton;
            return false;
        }
        kind = kEventMouseUp;
        break;
    default:
        if (controlTracking_)
            return false;
        kind = m->buttons() == Qt::NoButton ? kEventMouseMoved : kEventMouseDragged;
        break;
    }
    EventRef carbon = makeEvent(kEventClassMouse, kind);
    setParameter(carbon, kEventParamMouseLocation, typeQDPoint, pointOf(m->globalPosition()));
    setParameter(carbon, kEventParamKeyModifiers, typeUInt32, carbonModifiers(m->modifiers()));
    // Moves and drags carry no button of their own, and buttonOf would report them as the primary
    // one.
    if (kind == kEventMouseDown || kind == kEventMouseUp)
        setParameter(carbon, kEventParamMouseButton, typeMouseButton, buttonOf(m->button()));
    OSStatus result = SendEventToEventTarget(carbon, window_);
    ReleaseEvent(carbon);
    return result == noErr;
}

bool WindowView::wheel(QEvent* event)
{
    auto w = static_cast<QWheelEvent*>(event);
    bool taken = false;
    const int deltas[2] = {w->angleDelta().x(), w->angleDelta().y()};
    for (EventMouseWheelAxis axis : {kEventMouseWheelAxisY, kEventMouseWheelAxisX}) {
        // Fine-grained wheels add up to whole steps.
        wheelRest_[axis] += deltas[axis];
        // Three turns of 50 add up to 150, which gives one step and leaves 30 for the next event.
        // Division rounds toward zero, so -150 gives -1 and leaves -30. The axis values 0 and 1
        // index both arrays.
        SInt32 steps = wheelRest_[axis] / kWheelStep;
        wheelRest_[axis] %= kWheelStep;
        if (!steps)
            continue;
        EventRef carbon = makeEvent(kEventClassMouse, kEventMouseWheelMoved);
        setParameter(carbon, kEventParamMouseLocation, typeQDPoint, pointOf(w->globalPosition()));
        setParameter(carbon, kEventParamKeyModifiers, typeUInt32, carbonModifiers(w->modifiers()));
        setParameter(carbon, kEventParamMouseWheelAxis, typeMouseWheelAxis, axis);
        setParameter(carbon, kEventParamMouseWheelDelta, typeSInt32, steps);
        // The send stands left of ||, so the second axis is still sent when the first was taken.
        // If no whole step came, taken stays false and the widgets get the event.
        taken = SendEventToEventTarget(carbon, window_) == noErr || taken;
        ReleaseEvent(carbon);
    }
    return taken;
}

bool WindowView::key(QEvent* event)
{
    auto k = static_cast<QKeyEvent*>(event);
    // A held key arrives as further presses marked as auto-repeat, which become repeat events.
    // Unless a handler takes the event, the press goes on to the focused control.
    EventRef carbon = makeEvent(kEventClassKeyboard, k->isAutoRepeat() ? kEventRawKeyRepeat : kEventRawKeyDown);
    setParameter(carbon, kEventParamKeyMacCharCodes, typeChar, macCharCode(*k));
    setParameter(carbon, kEventParamKeyCode, typeUInt32, macKeyCode(*k));
    setParameter(carbon, kEventParamKeyModifiers, typeUInt32, carbonModifiers(k->modifiers()));
    OSStatus result = SendEventToEventTarget(carbon, window_);
    ReleaseEvent(carbon);
    return result == noErr;
}

WindowView* viewOf(WindowRef window) { return window ? window->view : nullptr; }

} // namespace tw
