#pragma once
// Integer preferences of TVAX Settings.
#include "corefoundation/CFString.h"

// The integer stored under key, an unsigned 32-bit one by its bit pattern;
// -1 when the key is missing or holds no 32-bit integer.
int GetPreferences(CFStringRef key);
// Stores value under key and writes the preferences at once.
void SetPreferences(CFStringRef key, int value);
