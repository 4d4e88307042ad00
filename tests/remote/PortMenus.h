/*
 * Reads the port pop-ups through the Qt combo boxes behind the dialog's controls. Both readers
 * look the box up by control id and return an empty result if there is none. PreferencesWindow has
 * to be loaded first.
 */
#pragma once
// What the Preferences pop-ups of the surface's ports show.
#include "carbon/ControlRef.h"
#include "mixer/shell/Dialogs.h"
#include "mixer/shell/main.h"

#include <QComboBox>
#include <QListView>

#include <string>
#include <vector>

constexpr long kInputMenu = 2009;
constexpr long kOutputMenu = 2010;

inline QComboBox* portMenu(long id) { return qobject_cast<QComboBox*>(tw::widgetOf(GetControl(PreferencesWindow, id))); }

// The texts of the items that are shown.
inline std::vector<std::string> shownItems(long id)
{
    std::vector<std::string> items;
    QComboBox* combo = portMenu(id);
    // Hidden rows are known to the list view, not to the combo box, whose count includes them.
    auto* view = combo ? qobject_cast<QListView*>(combo->view()) : nullptr;
    for (int i = 0; combo && view && i < combo->count(); ++i)
        if (!view->isRowHidden(i))
            items.push_back(combo->itemText(i).toStdString());
    return items;
}

inline std::string chosenItem(long id)
{
    QComboBox* combo = portMenu(id);
    return combo ? combo->currentText().toStdString() : "";
}
