#pragma once
// Numbers: integers up to 64 bits or floating point.
#include "corefoundation/CFTypeID.h"

struct __CFNumber : __CFType {
    explicit __CFNumber(SInt64 value) : isFloat(false), integer(value) {}
    explicit __CFNumber(double value) : isFloat(true), real(value) {}
    bool isFloat;
    SInt64 integer = 0;
    double real = 0;
};
typedef const __CFNumber* CFNumberRef;

typedef CFIndex CFNumberType;
enum : CFNumberType {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
};

CFTypeID CFNumberGetTypeID();
// Null for an unknown type or a null valuePtr.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
// Stores the value as type; false when it does not fit exactly (the stored
// value is then the nearest one the type holds) or the number is null.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
Boolean CFNumberIsFloatType(CFNumberRef number);
