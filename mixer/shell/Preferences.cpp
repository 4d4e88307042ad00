/*
 * Stores integers and strings through CFPreferences under the current application. Reads go
 * through copyValue, check the type of what they find and fall back to 0 or an empty string;
 * writes go through storeValue, which synchronizes each time. The numbered overloads only build a
 * key and pass it to the plain ones.
 */
#include "mixer/shell/Preferences.h"

#include "corefoundation/CFPreferences.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keys and values are Mac Roman, a superset of ASCII: card and port names
// from outside keep their bytes both ways.
CFStringRef makeString(const char* text) { return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman); }

// The value comes from a Copy call, so the caller owns it and must release it unless it is null.
CFPropertyListRef copyValue(const char* key)
{
    CFStringRef name = makeString(key);
    CFPropertyListRef value = CFPreferencesCopyAppValue(name, kCFPreferencesCurrentApplication);
    CFRelease(name);
    return value;
}

void storeValue(const char* key, CFPropertyListRef value)
{
    CFStringRef name = makeString(key);
    CFPreferencesSetAppValue(name, value, kCFPreferencesCurrentApplication);
    CFRelease(name);
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

// Number 0 gives "LCD Support (0)" and 10 would end in "(A)". Long names are cut to fit the key,
// which can lose the number.
void numberedKey(char (&key)[kRegStringSize], const char* name, int n)
{
    std::snprintf(key, sizeof key, "%s (%X)", name, static_cast<unsigned>(n));
}

} // namespace

int ReadReg(const char* key)
{
    CFPropertyListRef value = copyValue(key);
    if (!value)
        return 0;
    int result = 0;
    // The type is checked before the cast, as a key may hold any property list type.
    if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(value);
        // A failed conversion can still leave a cut-off number in result, so it is set back to 0.
        if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberIntType, &result))
            result = 0;
    }
    CFRelease(value);
    return result;
}

int ReadReg(const char* name, int n)
{
    char key[kRegStringSize];
    numberedKey(key, name, n);
    return ReadReg(key);
}

void WriteReg(const char* key, int value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value);
    storeValue(key, number);
    CFRelease(number);
}

void WriteReg(const char* name, int n, int value)
{
    char key[kRegStringSize];
    numberedKey(key, name, n);
    WriteReg(key, value);
}

void ReadReg(const char* key, char* buffer)
{
    buffer[0] = 0;
    CFPropertyListRef value = copyValue(key);
    if (!value)
        return;
    if (CFGetTypeID(value) == CFStringGetTypeID()) {
        auto text = static_cast<CFStringRef>(value);
        // One Mac Roman byte per character.
        std::vector<char> whole(static_cast<size_t>(CFStringGetLength(text)) + 1);
        // The conversion fails outright if its buffer is too small. Converting the whole text
        // first lets a long one be shortened instead of lost.
        if (CFStringGetCString(text, whole.data(), CFIndex(whole.size()), kCFStringEncodingMacRoman)) {
            std::strncpy(buffer, whole.data(), kRegStringSize - 1);
            // strncpy adds no terminator when the text fills the space.
            buffer[kRegStringSize - 1] = 0;
        }
    }
    CFRelease(value);
}

void WriteReg(const char* key, const char* value)
{
    CFStringRef text = makeString(value);
    storeValue(key, text);
    CFRelease(text);
}
