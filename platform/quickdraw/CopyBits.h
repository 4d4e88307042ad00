#pragma once
// Copying pixels between pixel maps. srcRect is in the coordinates of
// srcBits' bounds, dstRect in those of dstBits'. A copy into the current
// port's pixels is clipped by its clip region, and by maskRgn when given.
// Rectangles of unequal size are scaled. Only srcCopy copies; the port's
// colours never colourise the copy.
#include "quickdraw/QuickDrawTypes.h"

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn);
