/*
 * Converts between NUL-terminated and length-prefixed strings; the length is read before any byte
 * moves, so either direction can convert in place.
 */
#include "quickdraw/TextUtils.h"

#include <cstring>

void CopyCStringToPascal(const char* src, Str255 dst)
{
    if (!dst)
        return;
    size_t length = src ? strnlen(src, 255) : 0;
    std::memmove(dst + 1, src, length);
    dst[0] = static_cast<unsigned char>(length);
}

void CopyPascalStringToC(ConstStr255Param src, char* dst)
{
    if (!dst)
        return;
    size_t length = src ? src[0] : 0;
    std::memmove(dst, src + 1, length);
    dst[length] = 0;
}
