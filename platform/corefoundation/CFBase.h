/*
 * Gives the layer its fixed-width scalar names, its reference typedefs and the base object whose
 * count CFRetain raises and CFRelease lowers.
 */
#pragma once
// Core types of CoreFoundation. Every CF object is reference counted; the
// layer's own object kinds derive from __CFType.
#include <atomic>
#include <cstdint>

typedef unsigned char Boolean;
typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;
typedef long CFIndex;
typedef double CFTimeInterval;
typedef uint32_t CFStringEncoding;
typedef uint32_t OSType;

struct __CFType {
    __CFType() = default;
    __CFType(const __CFType&) = delete;
    __CFType& operator=(const __CFType&) = delete;
    // Virtual so that CFRelease can delete a derived object through the base pointer, and so that
    // dynamic_cast can tell the kinds apart.
    virtual ~__CFType() = default;
    // Starts at one: the creator owns the new object and balances that with one CFRelease.
    std::atomic<int> retainCount{1};
};

typedef const __CFType* CFTypeRef;
struct __CFString;
typedef const __CFString* CFStringRef;
typedef __CFString* CFMutableStringRef;
struct __CFAllocator;
typedef const __CFAllocator* CFAllocatorRef;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
