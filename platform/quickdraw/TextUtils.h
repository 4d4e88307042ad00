#pragma once
// C strings and length-prefixed strings.
#include "quickdraw/QuickDrawTypes.h"

// At most 255 characters are taken; a longer text is cut.
void CopyCStringToPascal(const char* src, Str255 dst);
// dst must hold 256 bytes.
void CopyPascalStringToC(ConstStr255Param src, char* dst);
