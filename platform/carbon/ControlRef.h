#pragma once
// Platform-internal: a control is a widget and an event target. Its events go
// on to the nearest control that embeds it, then to its window.
#include "carbon/Controls.h"
#include "carbon/EventDispatch.h"

#include <QPointer>
#include <QWidget>

struct OpaqueControlRef final : OpaqueEventTargetRef {
    QPointer<QWidget> widget;
    ControlActionUPP action = nullptr;
    bool active = true;
    bool enabled = true;
    // Part of the last step or drag, for the action procedure.
    ControlPartCode trackingPart = kControlIndicatorPart;

    EventTargetRef container() const override;
    // A hit that no handler took sends the control's command.
    OSStatus standardHandling(EventRef event) override;
};

namespace tw {

// The control of a widget, made on first use.
ControlRef controlOf(QWidget* widget);
QWidget* widgetOf(ControlRef control);
// Makes a control answer the user: hits, commands and action procedures.
void armControl(QWidget* widget);
// Arms every widget under root (root included) that carries a controlId or
// a command.
void armControls(QWidget* root);
// The command property of a widget or action: a four-character string or a
// number; 0 when absent.
UInt32 commandOf(const QObject* object);
// A four-character code as text and back.
OSType fourCharCode(const QString& text);

} // namespace tw
