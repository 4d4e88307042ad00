/*
 * Converts counted Mac Roman bytes to UTF-8 and back by way of temporary CF strings, released
 * before returning.
 */
#include "corefoundation/PascalString.h"
#include "corefoundation/CFString.h"

namespace tw {

std::string utf8FromMacRoman(const unsigned char* bytes, size_t length)
{
    std::string text(reinterpret_cast<const char*>(bytes), length);
    // A zero byte would cut the C string short, so such input gives an empty result.
    if (text.find('\0') != std::string::npos)
        return {};
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingMacRoman);
    std::string result = utf8(string);
    if (string)
        CFRelease(string);
    return result;
}

// The first byte is the length: 3 'a' 'b' 'c' gives "abc".
std::string utf8FromPascal(const unsigned char* text) { return text ? utf8FromMacRoman(text + 1, text[0]) : std::string(); }

bool macRomanFromUtf8(const std::string& utf8, std::string& out)
{
    CFStringRef string = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
    // Large enough, since each character takes one Mac Roman byte and at least one in UTF-8.
    std::string buffer(utf8.size() + 1, '\0');
    bool converted =
        string && CFStringGetCString(string, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingMacRoman);
    if (string)
        CFRelease(string);
    // On failure out keeps its old value.
    if (converted)
        out = buffer.c_str();
    return converted;
}

} // namespace tw
