#pragma once
// Application preferences: one file per application in the user's XDG config
// folder ($XDG_CONFIG_HOME, else ~/.config), "<application id>.json". Every
// set and every synchronise writes the file at once (a new file renamed over
// the old). A file that cannot be read as preferences reads as empty and is
// left as it is (PreferencesDomain.h). Values are strings and numbers; a
// value comes back as the kind it was stored as.
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

typedef CFTypeRef CFPropertyListRef;

// The running program's own application id (tw::mainBundle()).
extern const CFStringRef kCFPreferencesCurrentApplication;

// The caller releases the value; null when the key is missing.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// A null value removes the key. Values other than strings and numbers are
// not stored.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes the application's values to its file; false when that failed.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);
