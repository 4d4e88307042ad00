#pragma once
// TVAX Settings from launch to quit: it opens the cards, writes each stored
// settings word, runs the window until Quit or the driver's removal, and
// stores the words and the DDS settings at the end.
#include "carbon/Carbon.h"

// Start-up, event loop and shut-down; 0, or the error of a failed nib step.
int SettingsApplicationMain(int argc, char** argv);

// Opens at most four cards; true when at least one is open.
bool OpenDriver();
void CloseDriver();
// Card i's name; empty when it cannot be read. name has room for 32 bytes.
void GetSlotName(int i, char* name);

OSStatus AppEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
OSStatus CloseWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
