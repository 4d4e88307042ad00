#pragma once
// Controls of the main window by id. Ids below 1000 name a control of the
// current card's pane: they are offset by 100 x its type, so one id serves
// the pane of every card type.
#include "carbon/Carbon.h"

// The control ('TVAX', id) of window, id unchanged; null when there is none.
ControlRef GetControl(long id, WindowRef window);
// 0 for a control the window does not hold.
SInt32 GetValue(WindowRef window, long id);
void SetValue(WindowRef window, long id, long value);
// Sets a static text's text and redraws it at once.
void SetText(WindowRef window, long id, const char* cStr);
