#pragma once
// Writing a card's settings word, showing it in the card's pane, and the
// commands of the main window's controls.
#include "carbon/Carbon.h"

// Writes gRegisterValue[card] to the card's register 16; every card type
// but the 4830 gets bit 24 set first.
void SetFormat(int card);
// Sets every control of the current card's pane from value.
void InitDialog(WindowRef window, UInt32 value);
// Command-process events of the main window (userData: the main window).
OSStatus MainWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
