#pragma once
// Nibs. The nib "name" of a program is the folder name.nib in the program's
// resources folder (tw::mainBundle(), corefoundation/MainBundle.h): one Qt
// Designer file per nib window, "<window name>.ui", and "MenuBar.ui" for the
// menu bar.
#include "carbon/Events.h"
#include "corefoundation/CFString.h"

typedef struct OpaqueIBNibRef* IBNibRef;

enum : OSStatus {
    kIBCarbonRuntimeCantFindNibFile = -10960,
    kIBCarbonRuntimeObjectNotOfRequestedType = -10961,
    kIBCarbonRuntimeCantFindObject = -10962,
};

OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef);
void DisposeNibReference(IBNibRef nibRef);

// The window is made hidden. A window whose form is a QMainWindow shows the
// application's menu bar.
OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow);
// The menus of the nib's menu bar name become the application's menu bar,
// after the application menu (which holds Quit, command 'quit').
OSStatus SetMenuBarFromNib(IBNibRef nibRef, CFStringRef name);
