#pragma once
// Platform-internal: the 32-bit value, minimum and maximum of each kind of
// control widget.
#include "corefoundation/CFBase.h"

#include <QString>

class QWidget;

namespace tw {

SInt32 controlValue(QWidget* widget);
SInt32 controlMinimum(QWidget* widget);
SInt32 controlMaximum(QWidget* widget);
// Clamped to minimum..maximum; sends no signal.
void setControlValue(QWidget* widget, SInt32 value);
// Only sliders and scroll bars have a settable range.
void setControlRange(QWidget* widget, SInt32 minimum, SInt32 maximum);
// Static texts (labels) and edit texts (line edits) have a text.
bool hasControlText(QWidget* widget);
QString controlText(QWidget* widget);
void setControlText(QWidget* widget, const QString& text);

} // namespace tw
