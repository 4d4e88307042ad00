#pragma once
// Platform-internal: the toolbox's Mac Roman texts, length-prefixed or
// counted, as UTF-8.
#include <cstddef>
#include <string>

namespace tw {

// Empty when the bytes hold a NUL.
std::string utf8FromMacRoman(const unsigned char* bytes, size_t length);
// The text of a length-prefixed string; empty for null.
std::string utf8FromPascal(const unsigned char* text);
// False when the text holds a character that Mac Roman lacks.
bool macRomanFromUtf8(const std::string& utf8, std::string& out);

} // namespace tw
