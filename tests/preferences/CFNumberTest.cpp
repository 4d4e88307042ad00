/*
 * Stores numbers in one type and reads them back in others, checking the returned flag apart from
 * the value delivered, then covers type IDs and refused arguments. A last test decodes Turkish
 * Windows text.
 */
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(CFNumber, ConversionsSayWhenTheyLoseTheValue)
{
    struct Case {
        SInt64 stored;
        bool fitsInt;
        int asInt;
        bool fitsShort;
    } cases[] = {
        {0, true, 0, true},
        {-1, true, -1, true},
        {32768, true, 32768, false},
        {INT32_MAX, true, INT32_MAX, false},
        {SInt64(INT32_MAX) + 1, false, INT32_MAX, false},
        {INT64_MIN, false, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &c.stored);
        // No case expects 7, so a read that writes nothing is noticed.
        int i = 7;
        EXPECT_EQ(bool(CFNumberGetValue(n, kCFNumberIntType, &i)), c.fitsInt) << c.stored;
        // A value is delivered even when the call reports a loss, and it is clamped, not wrapped:
        // INT32_MAX + 1 gives INT32_MAX.
        EXPECT_EQ(i, c.asInt) << c.stored;
        short s = 0;
        EXPECT_EQ(bool(CFNumberGetValue(n, kCFNumberShortType, &s)), c.fitsShort) << c.stored;
        double d = 0;
        CFNumberGetValue(n, kCFNumberDoubleType, &d);
        EXPECT_EQ(d, double(c.stored));
        CFRelease(n);
    }
}

TEST(CFNumber, KindsAreTold)
{
    float f = 2.5f;
    CFNumberRef real = CFNumberCreate(nullptr, kCFNumberFloatType, &f);
    EXPECT_TRUE(CFNumberIsFloatType(real));
    EXPECT_EQ(CFGetTypeID(real), CFNumberGetTypeID());
    EXPECT_NE(CFGetTypeID(CFSTR("x")), CFNumberGetTypeID());
    EXPECT_EQ(CFGetTypeID(nullptr), 0u);
    EXPECT_EQ(CFNumberCreate(nullptr, 999, &f), nullptr);
    int i = 0;
    EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberIntType, &i));
    CFRelease(real);
}

TEST(CFString, WindowsLatin5IsDecoded)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, " 48 kHz \xdd\x80", kCFStringEncodingWindowsLatin5);
    EXPECT_EQ(tw::utf8(s), " 48 kHz \xc4\xb0\xe2\x82\xac");
    CFRelease(s);
}
