/*
 * Implements reference counting and equality for CF objects, and strings held as UTF-8. Creation
 * converts Mac Roman and Windows Latin 5 bytes through code points into UTF-8, and
 * CFStringGetCString goes the other way for Mac Roman and ASCII. Constant strings come from a
 * locked table that keeps its own reference to each one.
 */
#include "corefoundation/CFString.h"

#include <cstring>
#include <map>
#include <mutex>

CFTypeRef CFRetain(CFTypeRef object)
{
    // References are const, yet the count must change, hence the cast.
    if (object)
        const_cast<__CFType*>(object)->retainCount.fetch_add(1);
    return object;
}

void CFRelease(CFTypeRef object)
{
    // fetch_sub returns the old count, so 1 means this call gave up the last reference, and only
    // one thread can see that.
    if (object && const_cast<__CFType*>(object)->retainCount.fetch_sub(1) == 1)
        delete object;
}

CFIndex CFGetRetainCount(CFTypeRef object) { return object ? object->retainCount.load() : 0; }

// Strings are equal by text, other kinds only when they are the same object: two numbers made
// separately from 5 are not equal. Two nulls are equal.
Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    auto sa = dynamic_cast<const __CFString*>(a);
    auto sb = dynamic_cast<const __CFString*>(b);
    return sa && sb && sa->utf8 == sb->utf8;
}

namespace {

// Mac Roman 0x80..0xFF as Unicode code points.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Handles code points up to 0xFFFF, which covers both tables here. 0x20AC takes the last branch
// and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string fromMacRoman(const char* text)
{
    std::string out;
    // Stops at the zero byte. Byte 0x80 looks up entry 0, 0x00C4, and is appended as C3 84.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        appendUtf8(out, *p < 0x80 ? char32_t(*p) : char32_t(kMacRomanHigh[*p - 0x80]));
    return out;
}

// Decodes one UTF-8 sequence at p; returns its length, 0 when malformed.
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c)
{
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    }
    // The lead byte gives the length: 0xE2 means 3. A stray continuation byte gives 0, and the
    // length is checked against end before further bytes are read.
    int n = (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || end - p < n)
        return 0;
    // The mask keeps the lead byte's payload, 0x0F for three bytes. E2 82 AC gives 2, then 0x82,
    // then 0x20AC.
    c = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    return n;
}

// Windows Latin 5 0x80..0x9F; 0xA0..0xFF is Latin-1 but for six Turkish letters.
constexpr char16_t kLatin5Low[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178,
};

char32_t fromLatin5(unsigned char c)
{
    switch (c) {
    case 0xD0: return 0x011E;
    case 0xDD: return 0x0130;
    case 0xDE: return 0x015E;
    case 0xF0: return 0x011F;
    case 0xFD: return 0x0131;
    case 0xFE: return 0x015F;
    // The six letters are handled above, so what remains outside 0x80..0x9F already equals its
    // code point.
    default: return c >= 0x80 && c < 0xA0 ? char32_t(kLatin5Low[c - 0x80]) : char32_t(c);
    }
}

std::string fromLatin5(const char* text)
{
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        appendUtf8(out, fromLatin5(*p));
    return out;
}

// Appends to out and fails at the first malformed sequence or character without a Mac Roman byte,
// leaving the part converted so far. Letters are not composed: "e" followed by a combining accent
// fails.
bool toMacRoman(const std::string& utf8, std::string& out)
{
    auto p = (const unsigned char*)utf8.data();
    auto end = p + utf8.size();
    while (p < end) {
        char32_t c;
        int n = decodeUtf8(p, end, c);
        if (n == 0)
            return false;
        p += n;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128 && found < 0; ++i)
            if (kMacRomanHigh[i] == c)
                found = i;
        if (found < 0)
            return false;
        out += char(0x80 + found);
    }
    return true;
}

} // namespace

CFStringRef __CFStringMakeConstantString(const char* text)
{
    // Never destroyed: constants outlive every static that may hold one.
    static std::mutex* lock = new std::mutex;
    static auto* constants = new std::map<std::string, __CFString*>;
    std::lock_guard<std::mutex> guard(*lock);
    // Keyed by text, so equal constants share one pointer. The table's reference keeps balanced
    // retains and releases from deleting the string.
    auto& entry = (*constants)[text];
    if (!entry)
        entry = new __CFString(text);
    return entry;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (!text)
        return nullptr;
    if (encoding == kCFStringEncodingMacRoman)
        return new __CFString(fromMacRoman(text));
    if (encoding == kCFStringEncodingWindowsLatin5)
        return new __CFString(fromLatin5(text));
    // Other encodings keep their bytes as they are, with no check that they form valid UTF-8.
    return new __CFString(text);
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!string || !buffer || bufferSize <= 0)
        return false;
    std::string out;
    // ASCII goes through the Mac Roman conversion, whose lower half is ASCII, and then refuses any
    // byte from 0x80 up.
    if (encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingASCII) {
        if (!toMacRoman(string->utf8, out))
            return false;
        if (encoding == kCFStringEncodingASCII)
            for (char ch : out)
                if ((unsigned char)ch >= 0x80)
                    return false;
    } else {
        out = string->utf8;
    }
    // Equality fails too, since the terminating zero needs a place: 5 bytes of text need a buffer
    // of 6. On failure the buffer is left untouched.
    if (CFIndex(out.size()) >= bufferSize)
        return false;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    if (!string)
        return 0;
    // Counts code points by skipping continuation bytes, so C3 84 counts as one.
    CFIndex count = 0;
    for (unsigned char ch : string->utf8)
        if ((ch & 0xC0) != 0x80)
            ++count;
    return count;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags)
{
    // Byte order, which for valid UTF-8 is also code point order. Null compares as empty text, and
    // the flags are ignored.
    int c = tw::utf8(a).compare(tw::utf8(b));
    return c < 0 ? kCFCompareLessThan : c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

namespace tw {
const std::string& utf8(CFStringRef string)
{
    // Static, so the returned reference stays valid. For a real string it is valid only while that
    // string lives.
    static const std::string empty;
    return string ? string->utf8 : empty;
}
}
