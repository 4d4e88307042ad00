#pragma once
// Picture resources: picture id is the file pictures/<id>.png in the
// program's resources folder. The frame is (0, 0, width, height).
#include "quickdraw/QuickDrawTypes.h"

// The same handle for every call with one id; null when the file is missing
// or is no readable image. Pictures live as long as the program.
PicHandle GetPicture(SInt16 pictureID);
// Draws the picture into the current port, scaled to dstRect, clipped.
void DrawPicture(PicHandle picture, const Rect* dstRect);
