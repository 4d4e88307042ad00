/*
 * Carries out the toolbox calls on controls by finding the control's widget and handing the work
 * to the helpers for values and texts, which choose by widget kind. The active and enabled flags
 * and the action procedure are kept in the control object, not in the widget. A null control, or
 * one whose widget is gone, has a null widget: values then read as 0, and data calls report an
 * error.
 */
#include "carbon/ControlRef.h"
#include "carbon/ControlValue.h"
#include "carbon/WindowRef.h"
#include "corefoundation/PascalString.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace {

bool matches(QWidget* widget, const ControlID& id)
{
    QVariant number = widget->property("controlId");
    bool ok = false;
    // toInt gives 0 for a text that is no number, so without ok such a widget would match id 0.
    return number.isValid() && number.toInt(&ok) == id.id && ok &&
           tw::fourCharCode(widget->property("controlSignature").toString()) == id.signature;
}

// A control answers the user while it is both active and enabled.
OSStatus setUsable(ControlRef control, bool OpaqueControlRef::*flag, bool value)
{
    if (!control)
        return paramErr;
    // The flags are kept apart and the widget follows both. After DeactivateControl and
    // DisableControl, ActivateControl alone leaves the widget disabled until EnableControl is
    // called too.
    control->*flag = value;
    if (QWidget* w = tw::widgetOf(control))
        w->setEnabled(control->active && control->enabled);
    return noErr;
}

} // namespace

EventTargetRef GetControlEventTarget(ControlRef control) { return control; }

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl)
{
    QWidget* top = tw::widgetOf(window);
    if (!top || !id || !outControl)
        return paramErr;
    *outControl = nullptr;
    // The search covers children at every depth but not the window's own widget. If two widgets
    // share an id, the first one found wins.
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (matches(widget, *id)) {
            *outControl = tw::controlOf(widget);
            return noErr;
        }
    return errUnknownControl;
}

WindowRef GetControlOwner(ControlRef control) { return tw::windowOf(tw::widgetOf(control)); }

SInt32 GetControl32BitValue(ControlRef control) { return tw::controlValue(tw::widgetOf(control)); }

void SetControl32BitValue(ControlRef control, SInt32 value) { tw::setControlValue(tw::widgetOf(control), value); }

SInt32 GetControl32BitMinimum(ControlRef control) { return tw::controlMinimum(tw::widgetOf(control)); }

void SetControl32BitMinimum(ControlRef control, SInt32 minimum)
{
    QWidget* w = tw::widgetOf(control);
    // A minimum above the maximum takes the maximum along: 20 set on a range of 0 to 10 gives 20
    // to 20.
    tw::setControlRange(w, minimum, std::max(minimum, tw::controlMaximum(w)));
}

SInt32 GetControl32BitMaximum(ControlRef control) { return tw::controlMaximum(tw::widgetOf(control)); }

void SetControl32BitMaximum(ControlRef control, SInt32 maximum)
{
    QWidget* w = tw::widgetOf(control);
    // Likewise downwards: a maximum of 3 set on a range of 5 to 10 gives 3 to 3.
    tw::setControlRange(w, std::min(maximum, tw::controlMinimum(w)), maximum);
}

OSStatus SetControlData(ControlRef control, ControlPartCode, ResType tagName, ByteCount size, const void* data)
{
    QWidget* widget = tw::widgetOf(control);
    // Widgets without a text are turned away for every tag, before the data is read.
    if (!data || !tw::hasControlText(widget))
        return errDataNotSupported;
    switch (tagName) {
    case kControlStaticTextCFStringTag: {
        if (size != sizeof(CFStringRef))
            return errDataNotSupported;
        CFStringRef text;
        // data points to the string reference, not to characters. Copying its bytes makes no
        // demand on the alignment of the caller's buffer.
        std::memcpy(&text, data, sizeof text);
        tw::setControlText(widget, QString::fromStdString(tw::utf8(text)));
        return noErr;
    }
    case kControlEditTextTextTag:
        tw::setControlText(widget, QString::fromStdString(
                                       tw::utf8FromMacRoman(static_cast<const unsigned char*>(data), size)));
        return noErr;
    case kControlEditTextSelectionTag: {
        auto edit = qobject_cast<QLineEdit*>(widget);
        if (!edit || size != sizeof(ControlEditTextSelectionRec))
            return errDataNotSupported;
        ControlEditTextSelectionRec selection;
        std::memcpy(&selection, data, sizeof selection);
        int length = int(edit->text().size());
        // Both ends are held inside the text, and the end never lies before the start. With 5
        // characters, 2 to 32767 selects the last 3, and 4 to 1 becomes an empty selection at 4.
        int from = std::clamp<int>(selection.selStart, 0, length);
        int to = std::clamp<int>(selection.selEnd, from, length);
        edit->setSelection(from, to - from);
        return noErr;
    }
    default:
        return errDataNotSupported;
    }
}

OSStatus GetControlData(ControlRef control, ControlPartCode, ResType tagName, ByteCount bufferSize, void* buffer,
                        ByteCount* actualSize)
{
    QWidget* widget = tw::widgetOf(control);
    if (!tw::hasControlText(widget))
        return errDataNotSupported;
    QString text = tw::controlText(widget);
    if (tagName == kControlEditTextTextTag) {
        std::string roman;
        // When the conversion fails, neither the buffer nor actualSize is written.
        if (!tw::macRomanFromUtf8(text.toStdString(), roman))
            return errDataNotSupported;
        // The size is the full length even if the buffer is shorter, so a caller can pass a null
        // buffer first to learn how much room it needs.
        if (actualSize)
            *actualSize = ByteCount(roman.size());
        if (buffer)
            std::memcpy(buffer, roman.data(), std::min<size_t>(bufferSize, roman.size()));
        return noErr;
    }
    if (tagName != kControlStaticTextCFStringTag)
        return errDataNotSupported;
    if (actualSize)
        *actualSize = sizeof(CFStringRef);
    // A call that only asks for the size must return before the string is made, since nobody would
    // receive the reference and release it. The check of the buffer size comes first for the same
    // reason.
    if (!buffer)
        return noErr;
    if (bufferSize < sizeof(CFStringRef))
        return paramErr;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text.toUtf8().constData(),
                                                   kCFStringEncodingUTF8);
    std::memcpy(buffer, &string, sizeof string);
    return noErr;
}

OSStatus ActivateControl(ControlRef control) { return setUsable(control, &OpaqueControlRef::active, true); }

OSStatus DeactivateControl(ControlRef control) { return setUsable(control, &OpaqueControlRef::active, false); }

Boolean IsControlActive(ControlRef control) { return control && control->active; }

OSStatus EnableControl(ControlRef control) { return setUsable(control, &OpaqueControlRef::enabled, true); }

OSStatus DisableControl(ControlRef control) { return setUsable(control, &OpaqueControlRef::enabled, false); }

Boolean IsControlEnabled(ControlRef control) { return control && control->enabled; }

OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean)
{
    QWidget* w = tw::widgetOf(control);
    if (!w)
        return paramErr;
    w->setVisible(visible);
    return noErr;
}

Boolean IsControlVisible(ControlRef control)
{
    QWidget* w = tw::widgetOf(control);
    return w && !w->isHidden();
}

void Draw1Control(ControlRef control)
{
    // repaint draws before it returns, where update would wait for the event loop, so the change
    // shows even while the caller is still busy.
    if (QWidget* w = tw::widgetOf(control); w && w->isVisible())
        w->repaint();
}

// A UPP is the plain procedure pointer here, so making one allocates nothing and disposing of it
// has nothing to free.
ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc) { return proc; }

void DisposeControlActionUPP(ControlActionUPP) {}

void SetControlAction(ControlRef control, ControlActionUPP action)
{
    // A null action is allowed and turns the calls off.
    if (control)
        control->action = action;
}
