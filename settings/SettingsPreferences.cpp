#include "settings/SettingsPreferences.h"

#include "corefoundation/CFPreferences.h"

int GetPreferences(CFStringRef key)
{
    CFPropertyListRef stored = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    if (!stored)
        return -1;
    int value = -1;
    if (CFGetTypeID(stored) == CFNumberGetTypeID()) {
        const CFNumberRef number = static_cast<CFNumberRef>(stored);
        if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberIntType, &value))
            value = -1;
    }
    CFRelease(stored);
    return value;
}

void SetPreferences(CFStringRef key, int value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value);
    CFPreferencesSetAppValue(key, number, kCFPreferencesCurrentApplication);
    CFRelease(number);
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}
