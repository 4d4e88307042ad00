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

} // namespace tw
