#pragma once
// Immutable strings. Text is kept as UTF-8; Mac Roman input is converted.
#include "corefoundation/CFBase.h"
#include "corefoundation/CFTypeID.h"

#include <string>

struct __CFString : __CFType {
    explicit __CFString(std::string text) : utf8(std::move(text)) {}
    std::string utf8;
};

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin5 = 0x0504,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1,
};
typedef uint32_t CFStringCompareFlags;

// A constant string that lives for the whole program; never released.
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef string);
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options);
CFTypeID CFStringGetTypeID();

namespace tw {
// The UTF-8 text of a string; empty for null.
const std::string& utf8(CFStringRef string);
}
