#pragma once
// Platform-internal: a menu is the items of a QMenu (menu bar, pop-up menus)
// or of a pop-up control's QComboBox.
#include "carbon/Menus.h"

#include <QComboBox>
#include <QMenu>
#include <QPointer>

struct OpaqueMenuRef {
    virtual ~OpaqueMenuRef() = default;
    virtual int count() const = 0;
    // Indexes from 0.
    virtual void setText(int index, const QString& text) = 0;
    virtual void setEnabled(int index, bool enabled) = 0;
    virtual void setHidden(int index, bool hidden) = 0;
    virtual void setChecked(int index, bool checked) = 0;
    virtual void insert(int before, const QString& text) = 0;
    virtual UInt32 command(int index) const = 0;
    MenuID id = 0;
};

namespace tw {

// The menu of a QMenu or a QComboBox, made on first use and living as long as
// the widget.
MenuRef menuOf(QMenu* menu);
MenuRef menuOf(QComboBox* combo);
QMenu* qmenuOf(MenuRef menu);
// Mac Roman length-prefixed text.
QString textOf(ConstStr255Param text);

} // namespace tw
