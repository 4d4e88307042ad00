#include "carbon/ControlRef.h"
#include "carbon/WindowRef.h"

#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// A control's top-left corner in the coordinates of its window's content.
QPoint windowPosition(QWidget* widget)
{
    QWidget* content = tw::contentOf(widget->window());
    return widget == content ? QPoint(0, 0) : widget->mapTo(content, QPoint(0, 0));
}

} // namespace

OSStatus CreateTabsControl(WindowRef window, const Rect* bounds, ControlTabSize size, ControlTabDirection,
                           UInt16 numTabs, const ControlTabEntry* tabArray, ControlRef* outControl)
{
    QWidget* top = tw::widgetOf(window);
    if (!top || !bounds || !outControl || (numTabs && !tabArray))
        return paramErr;
    // The tabs' pages stay empty: the panes embedded in the tab control are
    // shown and hidden by its owner, whichever tab is selected.
    auto tabs = new QTabWidget(tw::contentOf(top));
    {
        QSignalBlocker block(tabs);
        for (UInt16 i = 0; i < numTabs; ++i) {
            tabs->addTab(new QWidget(), QString::fromStdString(tw::utf8(tabArray[i].name)));
            tabs->setTabEnabled(i, tabArray[i].enabled);
        }
    }
    if (size == kControlTabSizeSmall) {
        QFont font = tabs->font();
        font.setPixelSize(11);
        tabs->setFont(font);
    }
    tabs->setGeometry(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
    tabs->show();
    tw::armControl(tabs);
    *outControl = tw::controlOf(tabs);
    return noErr;
}

OSStatus EmbedControl(ControlRef control, ControlRef container)
{
    QWidget* widget = tw::widgetOf(control);
    QWidget* into = tw::widgetOf(container);
    if (!widget || !into || widget == into || widget->isAncestorOf(into))
        return paramErr;
    if (widget->parentWidget() == into)
        return noErr;
    // Reparenting hides a widget; it keeps its own visibility instead.
    bool hidden = widget->isHidden();
    QPoint position = windowPosition(widget) - windowPosition(into);
    widget->setParent(into);
    widget->move(position);
    widget->setVisible(!hidden);
    widget->raise();
    return noErr;
}
