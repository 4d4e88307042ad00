/*
 * Maps the values, ranges and texts of different widgets to the common numbering of controls,
 * trying one widget kind after another. A null widget or one of another kind reads as 0 or an
 * empty text, and setting it has no effect. The setters block the widget's signals, so a change by
 * the program does not run the handlers meant for the user's actions.
 */
#include "carbon/ControlValue.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace tw {

SInt32 controlValue(QWidget* widget)
{
    if (auto slider = qobject_cast<QAbstractSlider*>(widget))
        return slider->value();
    // Qt counts from 0 and uses -1 for no item, so adding 1 gives item numbers with 0 for none.
    if (auto combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex() + 1;
    if (auto tabs = qobject_cast<QTabWidget*>(widget))
        return tabs->currentIndex() + 1;
    // A check box is also a QAbstractButton, so it must be tried first or its partly checked
    // state, 2, would be lost.
    if (auto check = qobject_cast<QCheckBox*>(widget))
        return check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::PartiallyChecked ? 2 : 0;
    if (auto button = qobject_cast<QAbstractButton*>(widget))
        return button->isCheckable() && button->isChecked() ? 1 : 0;
    return 0;
}

SInt32 controlMinimum(QWidget* widget)
{
    if (auto slider = qobject_cast<QAbstractSlider*>(widget))
        return slider->minimum();
    // A tab control with tabs has no value 0, whereas a popup's minimum of 0 lets the program show
    // no item.
    if (auto tabs = qobject_cast<QTabWidget*>(widget))
        return tabs->count() ? 1 : 0;
    return 0;
}

SInt32 controlMaximum(QWidget* widget)
{
    if (auto slider = qobject_cast<QAbstractSlider*>(widget))
        return slider->maximum();
    if (auto combo = qobject_cast<QComboBox*>(widget))
        return combo->count();
    if (auto tabs = qobject_cast<QTabWidget*>(widget))
        return tabs->count();
    // With a maximum of 1, setControlValue cannot make a two-state box partly checked.
    if (auto check = qobject_cast<QCheckBox*>(widget))
        return check->isTristate() ? 2 : 1;
    if (auto button = qobject_cast<QAbstractButton*>(widget))
        return button->isCheckable() ? 1 : 0;
    return 0;
}

void setControlValue(QWidget* widget, SInt32 value)
{
    if (!widget)
        return;
    // On a popup with 3 items, 7 becomes 3 and selects index 2, while 0 gives index -1, no item.
    // The inner max keeps the bounds in order, as std::clamp requires.
    value = std::clamp(value, controlMinimum(widget), std::max(controlMinimum(widget), controlMaximum(widget)));
    QSignalBlocker block(widget);
    if (auto slider = qobject_cast<QAbstractSlider*>(widget))
        slider->setValue(value);
    else if (auto combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(value - 1);
    else if (auto tabs = qobject_cast<QTabWidget*>(widget))
        tabs->setCurrentIndex(value - 1);
    else if (auto check = qobject_cast<QCheckBox*>(widget))
        check->setCheckState(value == 2 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
    else if (auto button = qobject_cast<QAbstractButton*>(widget))
        button->setChecked(value != 0);
}

void setControlRange(QWidget* widget, SInt32 minimum, SInt32 maximum)
{
    if (auto slider = qobject_cast<QAbstractSlider*>(widget)) {
        QSignalBlocker block(widget);
        // Qt moves the value into the new range: 8 becomes 5 when the range shrinks to 0 to 5.
        // With the signals blocked, no action procedure hears of it.
        slider->setRange(minimum, maximum);
    }
}

bool hasControlText(QWidget* widget)
{
    // Buttons show a text as well but do not count here, so the data calls refuse them.
    return qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget);
}

QString controlText(QWidget* widget)
{
    if (auto label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return QString();
}

void setControlText(QWidget* widget, const QString& text)
{
    QSignalBlocker block(widget);
    if (auto label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
}

} // namespace tw
