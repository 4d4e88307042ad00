/*
 * Builds number objects from raw caller memory and writes them back as a requested type. Both
 * directions first reduce the type with storageOf, then switch on the sized result. An object
 * holds either a 64-bit integer or a double, and the store helpers convert from whichever isFloat
 * selects, reporting whether the value survived.
 */
#include "corefoundation/CFNumber.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Copying the bytes means the caller's pointer need not be aligned for T.
template <typename T> T readAs(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T> void writeAs(void* p, T value) { std::memcpy(p, &value, sizeof value); }

template <typename T> bool storeInteger(const __CFNumber& n, void* out)
{
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (n.isFloat) {
        double r = n.real;
        // NaN fails both range comparisons below and would reach the cast to T, which is undefined
        // for it.
        if (std::isnan(r)) {
            writeAs<T>(out, 0);
            return false;
        }
        // The range tests come before the cast because converting an out-of-range double to an
        // integer is undefined.
        T v = r <= double(lo) ? lo : r >= double(hi) ? hi : T(r);
        writeAs<T>(out, v);
        return double(v) == r;
    }
    T v = n.integer < SInt64(lo) ? lo : n.integer > SInt64(hi) ? hi : T(n.integer);
    writeAs<T>(out, v);
    return SInt64(v) == n.integer;
}

// The result tells whether converting back gives the same value. The integer 16,777,217 read as
// float stores 16,777,216 and returns false. NaN needs its own test since it never equals itself.
template <typename T> bool storeReal(const __CFNumber& n, void* out)
{
    T v = n.isFloat ? T(n.real) : T(n.integer);
    writeAs<T>(out, v);
    return n.isFloat ? (std::isnan(n.real) || double(v) == n.real) : SInt64(v) == n.integer;
}

// storageOf maps C types to sized ones on the strength of these widths.
static_assert(sizeof(long) == sizeof(SInt64) && sizeof(int) == sizeof(SInt32) && sizeof(short) == sizeof(SInt16));

// The sized type that holds each C type; 0 for an unknown type.
CFNumberType storageOf(CFNumberType type)
{
    switch (type) {
    case kCFNumberCharType:
        return kCFNumberSInt8Type;
    case kCFNumberShortType:
        return kCFNumberSInt16Type;
    case kCFNumberIntType:
        return kCFNumberSInt32Type;
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
        return kCFNumberSInt64Type;
    case kCFNumberFloatType:
        return kCFNumberFloat32Type;
    case kCFNumberDoubleType:
        return kCFNumberFloat64Type;
    default:
        // Types 1 to 6 are their own storage. The 0 for anything else sends the callers' switches
        // to their default.
        return type >= kCFNumberSInt8Type && type <= kCFNumberFloat64Type ? type : 0;
    }
}

} // namespace

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr)
{
    if (!valuePtr)
        return nullptr;
    switch (storageOf(type)) {
    case kCFNumberSInt8Type:
        return new __CFNumber(SInt64(readAs<SInt8>(valuePtr)));
    case kCFNumberSInt16Type:
        return new __CFNumber(SInt64(readAs<SInt16>(valuePtr)));
    case kCFNumberSInt32Type:
        return new __CFNumber(SInt64(readAs<SInt32>(valuePtr)));
    case kCFNumberSInt64Type:
        return new __CFNumber(readAs<SInt64>(valuePtr));
    case kCFNumberFloat32Type:
        return new __CFNumber(double(readAs<float>(valuePtr)));
    case kCFNumberFloat64Type:
        return new __CFNumber(readAs<double>(valuePtr));
    default:
        return nullptr;
    }
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr)
{
    if (!number || !valuePtr)
        return false;
    switch (storageOf(type)) {
    case kCFNumberSInt8Type:
        return storeInteger<SInt8>(*number, valuePtr);
    case kCFNumberSInt16Type:
        return storeInteger<SInt16>(*number, valuePtr);
    case kCFNumberSInt32Type:
        return storeInteger<SInt32>(*number, valuePtr);
    case kCFNumberSInt64Type:
        return storeInteger<SInt64>(*number, valuePtr);
    case kCFNumberFloat32Type:
        return storeReal<float>(*number, valuePtr);
    case kCFNumberFloat64Type:
        return storeReal<double>(*number, valuePtr);
    default:
        return false;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number) { return number && number->isFloat; }
