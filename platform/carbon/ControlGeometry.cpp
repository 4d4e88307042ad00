/*
 * Places and sizes control widgets, turning positions relative to the window content into
 * positions relative to the widget's parent.
 */
#include "carbon/ControlRef.h"
#include "carbon/WindowRef.h"

#include <QAbstractSlider>

void MoveControl(ControlRef control, SInt16 h, SInt16 v)
{
    QWidget* w = tw::widgetOf(control);
    if (!w || !w->parentWidget())
        return;
    QWidget* content = tw::contentOf(w->window());
    QWidget* parent = w->parentWidget();
    QPoint parentOrigin = parent == content ? QPoint(0, 0) : parent->mapTo(content, QPoint(0, 0));
    // For a parent at (20, 30) in the content, a target of (50, 70) moves the widget to (30, 40).
    w->move(QPoint(h, v) - parentOrigin);
}

void SizeControl(ControlRef control, SInt16 w, SInt16 h)
{
    if (QWidget* widget = tw::widgetOf(control); widget && w >= 0 && h >= 0)
        widget->resize(w, h);
}

void SetControlViewSize(ControlRef control, SInt32 viewSize)
{
    if (auto slider = qobject_cast<QAbstractSlider*>(tw::widgetOf(control)); slider && viewSize > 0)
        slider->setPageStep(viewSize);
}
