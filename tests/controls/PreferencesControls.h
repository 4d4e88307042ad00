#pragma once
// The Preferences window's controls as the user works them.
#include "carbon/ControlRef.h"
#include "mixer/shell/Dialogs.h"
#include "mixer/shell/main.h"

#include <QComboBox>

namespace controlstest {

template <class Widget> Widget* control(long id)
{
    return qobject_cast<Widget*>(tw::widgetOf(GetControl(PreferencesWindow, id)));
}

inline int value(long id) { return GetControl32BitValue(GetControl(PreferencesWindow, id)); }

// Chooses item (1..) of a pop-up, as a click on it does.
inline void choose(long id, int item)
{
    QComboBox* combo = control<QComboBox>(id);
    combo->setCurrentIndex(item - 1);
    emit combo->activated(item - 1);
}

} // namespace controlstest
