#pragma once
// Regions: areas of a port's coordinate plane, for clipping and for what
// scrolling lays bare.
#include "quickdraw/QuickDrawTypes.h"

// A new region is empty.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle region);
void SetRectRgn(RgnHandle region, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void RectRgn(RgnHandle region, const Rect* rect);
Boolean EmptyRgn(RgnHandle region);
// The smallest rectangle that holds the region; all zero when it is empty.
Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
