#pragma once
// Text in the current port: a font by number, a size in pixels (the
// platform's 72 dpi), extra space after every character and every blank,
// and the transfer mode (srcOr draws over the background, any other mode
// fills the text's box with the background colour first).
#include "quickdraw/QuickDrawTypes.h"

// The number of the font family name; every name has one (fontconfig
// substitutes what is not installed).
void GetFNum(ConstStr255Param name, SInt16* familyID);
void TextFont(SInt16 font);
void TextSize(SInt16 size);
void TextMode(SInt16 mode);
void CharExtra(Fixed extra);
void SpaceExtra(Fixed extra);

// Strings are Mac Roman.
SInt16 StringWidth(ConstStr255Param text);
// Draws at the pen, on its baseline, and moves the pen past the text.
void DrawString(ConstStr255Param text);
