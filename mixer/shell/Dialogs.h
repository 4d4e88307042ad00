#pragma once
// The mixer's dialogs: Level Setup, Preferences and Edit name, run by
// CWindow::Dialog, and the About window. A dialog ends when its handler
// hides its window and ends the modal loop.
#include "carbon/Carbon.h"

// The control {'TVAX', id} of window; null when the window has none.
ControlRef GetControl(WindowRef window, long id);
// Sets the text of a text control and redraws it.
void SetText(WindowRef window, long id, const char* text);
// The text of control id into buffer (80 bytes); "" for a text of 80 or more
// characters or a failed read.
void GetText(WindowRef window, long id, char* buffer);

OSStatus DialogEventHandler(EventHandlerCallRef, EventRef event, void* userData);
OSStatus PrefsEventHandler(EventHandlerCallRef, EventRef event, void* userData);
OSStatus EditEventHandler(EventHandlerCallRef, EventRef event, void* userData);
OSStatus AboutEventHandler(EventHandlerCallRef, EventRef event, void* userData);
