#pragma once
// Windows made from nibs. A window created from a nib is hidden until shown.
#include "carbon/Events.h"
#include "corefoundation/CFString.h"

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front and activates it.
void SelectWindow(WindowRef window);
// The window and its controls are gone; its handlers are removed.
void DisposeWindow(WindowRef window);
OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
