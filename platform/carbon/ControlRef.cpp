/*
 * Gives each widget at most one control object and turns the user's actions on it into control-hit
 * events and action calls. armControls picks the widgets under a root, and armControl connects the
 * signals that suit each kind. sendHit then sends the event to the control, whose standardHandling
 * answers an unhandled hit with the widget's command, while container names the next target
 * outwards. For sliders, actionTriggered notes the part in trackingPart before valueChanged uses
 * it.
 */
#include "carbon/ControlRef.h"
#include "carbon/WindowRef.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QSlider>
#include <QTabWidget>

namespace {

constexpr const char* kControlProperty = "tw.control";

bool isControl(QWidget* widget)
{
    // A widget with an id counts even before its control object is made, as controlOf makes it on
    // demand.
    return widget->property(kControlProperty).isValid() || widget->property("controlId").isValid();
}

ControlPartCode partOf(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return kControlUpButtonPart;
    case QAbstractSlider::SliderSingleStepAdd:
        return kControlDownButtonPart;
    case QAbstractSlider::SliderPageStepSub:
        return kControlPageUpPart;
    case QAbstractSlider::SliderPageStepAdd:
        return kControlPageDownPart;
    // Drags and jumps to either end count as moves of the indicator.
    default:
        return kControlIndicatorPart;
    }
}

void sendHit(ControlRef control, ControlPartCode part)
{
    EventRef hit = tw::makeEvent(kEventClassControl, kEventControlHit);
    SetEventParameter(hit, kEventParamDirectObject, typeControlRef, sizeof control, &control);
    SetEventParameter(hit, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    SendEventToEventTarget(hit, control);
    ReleaseEvent(hit);
}

void callAction(ControlRef control)
{
    if (control->action)
        control->action(control, control->trackingPart);
}

void armSlider(QAbstractSlider* slider, ControlRef control)
{
    // A step at either end moves nothing, yet the platform calls the action
    // for it as for any step (little arrows keep their value themselves).
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider, control](int action) {
        control->trackingPart = partOf(action);
        // Qt has already set the new slider position here, but not yet the value. A step up from 5
        // to 6 makes them differ, and valueChanged does the rest. At a maximum of 10 the position
        // stays 10, no valueChanged follows, and the action and hit must be sent here.
        if (control->trackingPart != kControlIndicatorPart && slider->sliderPosition() == slider->value()) {
            callAction(control);
            sendHit(control, control->trackingPart);
        }
    });
    // Values set by the program block the slider's signals, so every change
    // seen here is the user's.
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [slider, control](int) {
        callAction(control);
        // While the handle is held, each move calls just the action. The hit waits for
        // sliderReleased, so one drag gives one hit.
        if (!slider->isSliderDown())
            sendHit(control, control->trackingPart);
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider,
                     [control] { sendHit(control, kControlIndicatorPart); });
}

// The platform's popups and sliders do not take the wheel: it neither changes
// them nor scrolls what holds them.
class WheelRefusal : public QObject {
public:
    using QObject::QObject;
    // True swallows the event before the widget sees it. Other events pass through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

void refuseWheel(QWidget* widget) { widget->installEventFilter(new WheelRefusal(widget)); }

void armTabs(QTabWidget* tabs, ControlRef control)
{
    // A click on the tab already shown is a hit too; a new tab is a hit once
    // it is current.
    QObject::connect(tabs, &QTabWidget::tabBarClicked, tabs, [tabs, control](int index) {
        // When another tab is clicked, the current index is still the old one here, so that click
        // sends its hit through currentChanged alone.
        if (index == tabs->currentIndex())
            sendHit(control, ControlPartCode(index + 1));
    });
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                     [control](int index) { sendHit(control, ControlPartCode(index + 1)); });
}

} // namespace

namespace tw {

void armControl(QWidget* widget)
{
    // Connecting a second time would double every hit and action call, so a widget is armed once.
    if (widget->property("tw.armed").toBool())
        return;
    ControlRef control = nullptr;
    if (auto slider = qobject_cast<QAbstractSlider*>(widget)) {
        control = tw::controlOf(widget);
        armSlider(slider, control);
        // Scroll bars are abstract sliders too, but not QSliders, so they keep the wheel.
        if (qobject_cast<QSlider*>(widget))
            refuseWheel(widget);
    } else if (auto combo = qobject_cast<QComboBox*>(widget)) {
        control = tw::controlOf(widget);
        refuseWheel(widget);
        // activated comes for a choice by the user, even of the item already shown, and not for an
        // index set by the program.
        QObject::connect(combo, &QComboBox::activated, combo, [control](int) { sendHit(control, kControlIndicatorPart); });
    } else if (auto button = qobject_cast<QAbstractButton*>(widget)) {
        control = tw::controlOf(widget);
        QObject::connect(button, &QAbstractButton::clicked, button, [control] { sendHit(control, kControlIndicatorPart); });
    } else if (auto tabs = qobject_cast<QTabWidget*>(widget)) {
        control = tw::controlOf(widget);
        armTabs(tabs, control);
    }
    // Widgets of other kinds, such as labels, get no connections and are not marked as armed.
    if (control)
        widget->setProperty("tw.armed", true);
}

} // namespace tw

EventTargetRef OpaqueControlRef::container() const
{
    if (!widget)
        return nullptr;
    // Plain widgets in between, such as those that only group others, are skipped. The walk stops
    // at the window, which is the target when no control embeds this one.
    for (QWidget* p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (isControl(p))
            return tw::controlOf(p);
    return tw::windowOf(widget);
}

OSStatus OpaqueControlRef::standardHandling(EventRef event)
{
    if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlHit || !widget)
        return eventNotHandledErr;
    UInt32 command = tw::commandOf(widget);
    if (!command)
        return eventNotHandledErr;
    tw::sendCommand(this, command, kHICommandFromControl);
    return noErr;
}

namespace tw {

ControlRef controlOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // The pointer stored in the property makes repeated calls return the same control.
    if (auto existing = static_cast<ControlRef>(widget->property(kControlProperty).value<void*>()))
        return existing;
    auto control = new OpaqueControlRef();
    control->widget = widget;
    widget->setProperty(kControlProperty, QVariant::fromValue<void*>(control));
    // The widget's end deletes the control, so a ControlRef must not be used after that. The
    // connections made when arming capture the bare pointer and use the widget as context, so they
    // end with it.
    QObject::connect(widget, &QObject::destroyed, [control] { delete control; });
    return control;
}

QWidget* widgetOf(ControlRef control) { return control ? control->widget.data() : nullptr; }

void armControls(QWidget* root)
{
    auto named = [](QWidget* w) { return w->property("controlId").isValid() || w->property("command").isValid(); };
    if (named(root))
        armControl(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        if (named(child))
            armControl(child);
}

OSType fourCharCode(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    if (bytes.size() != 4)
        return 0;
    // The first character becomes the highest byte: "quit" gives 0x71756974. The casts keep
    // characters above 127 from being sign-extended into the other bytes.
    return OSType((unsigned char)bytes[0]) << 24 | OSType((unsigned char)bytes[1]) << 16 |
           OSType((unsigned char)bytes[2]) << 8 | OSType((unsigned char)bytes[3]);
}

UInt32 commandOf(const QObject* object)
{
    QVariant value = object->property("command");
    // A string is read as a code even if it consists of digits: "1234" gives 0x31323334, not the
    // number 1234.
    if (value.typeId() == QMetaType::QString)
        return fourCharCode(value.toString());
    bool ok = false;
    UInt32 number = value.toUInt(&ok);
    return ok ? number : 0;
}

} // namespace tw
