/*
 * Checks conversion between byte encodings and UTF-8, the buffer rule of CFStringGetCString, and
 * how constant strings compare with created ones. Strings from a Create call are released by the
 * test that made them, CFSTR constants are not.
 */
#include "corefoundation/CFString.h"

#include <gtest/gtest.h>

TEST(CFString, MacRomanRoundTripsThroughUtf8)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "Caf\x8E \xA5", kCFStringEncodingMacRoman);
    EXPECT_EQ(tw::utf8(s), "Caf\xC3\xA9 \xE2\x80\xA2");
    // The length counts characters, not bytes: the same text takes 9 bytes in UTF-8.
    EXPECT_EQ(CFStringGetLength(s), 6);
    char back[16];
    ASSERT_TRUE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_STREQ(back, "Caf\x8E \xA5");
    EXPECT_FALSE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingASCII));
    CFRelease(s);
}

TEST(CFString, GetCStringRefusesTooSmallBuffers)
{
    // Room for three characters and the terminating zero, so "four" is one byte too long.
    char buffer[4];
    EXPECT_FALSE(CFStringGetCString(CFSTR("four"), buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(CFSTR("abc"), buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abc");
}

TEST(CFString, ConstantsAreSharedAndCompareByText)
{
    EXPECT_EQ(CFSTR("x"), CFSTR("x"));
    CFStringRef made = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(made, CFSTR("x")));
    EXPECT_EQ(CFStringCompare(made, CFSTR("y"), 0), kCFCompareLessThan);
    CFRelease(made);
}
