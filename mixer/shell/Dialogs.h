#pragma once
// The mixer's dialogs: Level Setup, Preferences and Edit name, run by
// CWindow::Dialog, and the About window. A dialog ends when its handler
// hides its window and ends the modal loop.
#include "carbon/Carbon.h"

#include <cstdint>

class MixerWindow;

// The control {'TVAX', id} of window; null when the window has none.
ControlRef GetControl(WindowRef window, long id);
// Sets the text of a text control and redraws it.
void SetText(WindowRef window, long id, const char* text);
// The text of control id into buffer (80 bytes); "" for a text of 80 or more
// characters or a failed read.
void GetText(WindowRef window, long id, char* buffer);

// Items 1 to count of the Preferences pop-up id shown and enabled, the rest
// up to its last item hidden and disabled.
void UpdateMenu(int id, int count);
// A dim slider's value 0 to 100 as a level: "-inf", else "%.1f dB"; text
// holds kValueTextSize bytes.
void PosToLog(int value, char* text);
void SetDim(int value, int textId);
// Text 1006 shows the over threshold that control 1007 holds.
void SetOvr(WindowRef window);

// The controls of Level Setup filled from *pOptions, with the live action of
// its arrows; CWindow::Dialog runs it after installing the handler.
void PrepareLevelSetup();
// The controls of Preferences filled from the window's monitor settings, its
// shown inputs, the MIDI ports and the display switch, with the live actions
// of its sliders.
void PreparePreferences(MixerWindow* mixer);

OSStatus DialogEventHandler(EventHandlerCallRef, EventRef event, void* userData);
void DialogActionProc(ControlRef control, ControlPartCode part);
OSStatus PrefsEventHandler(EventHandlerCallRef, EventRef event, void* userData);
// Live actions of the dim sliders on the active card's window: the level is
// heard while the slider moves.
void talkSliderProc(ControlRef control, ControlPartCode part);
void listenSliderProc(ControlRef control, ControlPartCode part);
void dimSliderProc(ControlRef control, ControlPartCode part);
OSStatus EditEventHandler(EventHandlerCallRef, EventRef event, void* userData);
OSStatus AboutEventHandler(EventHandlerCallRef, EventRef event, void* userData);
