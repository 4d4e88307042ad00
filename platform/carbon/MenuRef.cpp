/*
 * Gives menus and combo boxes one index-based interface, so that callers need not know which of
 * the two they hold. menuOf returns the wrapper already stored on the widget or makes one, which
 * is deleted when the widget is destroyed; a MenuRef must therefore not be used after its widget
 * is gone. Changes to an item that does not exist are ignored.
 */
#include "carbon/MenuRef.h"
#include "carbon/ControlRef.h"
#include "corefoundation/PascalString.h"

#include <QListView>
#include <QStandardItemModel>

namespace {

constexpr const char* kMenuProperty = "tw.menu";

class ActionMenu final : public OpaqueMenuRef {
public:
    explicit ActionMenu(QMenu* menu) : menu_(menu) {}
    int count() const override { return menu_ ? int(menu_->actions().size()) : 0; }
    void setText(int index, const QString& text) override
    {
        if (QAction* a = at(index))
            a->setText(text);
    }
    void setEnabled(int index, bool enabled) override
    {
        if (QAction* a = at(index))
            a->setEnabled(enabled);
    }
    void setHidden(int index, bool hidden) override
    {
        if (QAction* a = at(index))
            a->setVisible(!hidden);
    }
    void setChecked(int index, bool checked) override
    {
        if (QAction* a = at(index)) {
            // An action shows a check mark only while it is checkable; it stays checkable after
            // the mark is removed.
            a->setCheckable(true);
            a->setChecked(checked);
        }
    }
    void insert(int before, const QString& text) override
    {
        if (!menu_)
            return;
        auto action = new QAction(text, menu_);
        // With three items, before 3 makes at return null, and insertAction then appends. The menu
        // is the action's parent and deletes it.
        menu_->insertAction(at(before), action);
    }
    UInt32 command(int index) const override
    {
        QAction* a = at(index);
        return a ? tw::commandOf(a) : 0;
    }
    QMenu* menu() const { return menu_; }

private:
    QAction* at(int index) const
    {
        if (!menu_ || index < 0 || index >= menu_->actions().size())
            return nullptr;
        return menu_->actions()[index];
    }
    QPointer<QMenu> menu_;
};

class ComboMenu final : public OpaqueMenuRef {
public:
    explicit ComboMenu(QComboBox* combo) : combo_(combo) {}
    int count() const override { return combo_ ? combo_->count() : 0; }
    void setText(int index, const QString& text) override
    {
        if (valid(index))
            combo_->setItemText(index, text);
    }
    void setEnabled(int index, bool enabled) override
    {
        // Items are disabled through a QStandardItemModel, which a QComboBox has unless it is
        // given another model; with another kind of model the call does nothing.
        auto model = combo_ ? qobject_cast<QStandardItemModel*>(combo_->model()) : nullptr;
        if (valid(index) && model)
            model->item(index)->setEnabled(enabled);
    }
    void setHidden(int index, bool hidden) override
    {
        // Only the row in the drop-down list is hidden: the item keeps its index and still counts.
        if (auto view = combo_ ? qobject_cast<QListView*>(combo_->view()) : nullptr; view && valid(index))
            view->setRowHidden(index, hidden);
    }
    // The item shown is the control's value; items carry no marks.
    void setChecked(int, bool) override {}
    void insert(int before, const QString& text) override
    {
        // With three items, before -1 inserts first and 9 appends.
        if (combo_)
            combo_->insertItem(std::clamp(before, 0, combo_->count()), text);
    }
    UInt32 command(int) const override { return 0; }

private:
    bool valid(int index) const { return combo_ && index >= 0 && index < combo_->count(); }
    QPointer<QComboBox> combo_;
};

template <typename Menu, typename Widget> MenuRef attached(Widget* widget)
{
    if (!widget)
        return nullptr;
    if (auto existing = static_cast<MenuRef>(widget->property(kMenuProperty).template value<void*>()))
        return existing;
    MenuRef menu = new Menu(widget);
    // Stored as a pointer to the base type, because the lookup above casts the void pointer back
    // to exactly that type.
    widget->setProperty(kMenuProperty, QVariant::fromValue<void*>(menu));
    QObject::connect(widget, &QObject::destroyed, [menu] { delete menu; });
    return menu;
}

} // namespace

namespace tw {

MenuRef menuOf(QMenu* menu) { return attached<ActionMenu>(menu); }

MenuRef menuOf(QComboBox* combo) { return attached<ComboMenu>(combo); }

QMenu* qmenuOf(MenuRef menu)
{
    // The cast gives null for a null menu and for a combo box's menu, so callers can tell the two
    // kinds apart.
    auto actions = dynamic_cast<ActionMenu*>(menu);
    return actions ? actions->menu() : nullptr;
}

QString textOf(ConstStr255Param text) { return QString::fromStdString(utf8FromPascal(text)); }

} // namespace tw
