#include "settings/SettingsPreferences.h"

#include "corefoundation/CFPreferences.h"

#include <cstdint>

int GetPreferences(CFStringRef key)
{
    CFPropertyListRef stored = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    if (!stored)
        return -1;
    int value = -1;
    if (CFGetTypeID(stored) == CFNumberGetTypeID()) {
        // A word written by hand as an unsigned number is still that word:
        // any integer of 32 bits, signed or not, is taken as its bit pattern.
        const CFNumberRef number = static_cast<CFNumberRef>(stored);
        SInt64 wide = 0;
        if (!CFNumberIsFloatType(number) && CFNumberGetValue(number, kCFNumberSInt64Type, &wide) &&
            wide >= INT32_MIN && wide <= SInt64(UINT32_MAX))
            value = int(UInt32(wide));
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
