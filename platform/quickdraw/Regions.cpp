/*
 * Wraps one QRegion in each region handle, which lives on the heap from NewRgn to DisposeRgn.
 * Setting a region replaces its former area, and a null handle is accepted and counts as empty.
 */
#include "quickdraw/GrafPort.h"
#include "quickdraw/Regions.h"

RgnHandle NewRgn() { return new OpaqueRgnHandle(); }

void DisposeRgn(RgnHandle region) { delete region; }

void SetRectRgn(RgnHandle region, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom)
{
    if (region)
        region->region = QRegion(tw::rectOf(Rect{top, left, bottom, right}));
}

void RectRgn(RgnHandle region, const Rect* rect)
{
    if (region && rect)
        region->region = QRegion(tw::rectOf(*rect));
}

Boolean EmptyRgn(RgnHandle region) { return !region || region->region.isEmpty(); }

Rect* GetRegionBounds(RgnHandle region, Rect* bounds)
{
    if (bounds)
        *bounds = region ? tw::rectFrom(region->region.boundingRect()) : Rect{0, 0, 0, 0};
    return bounds;
}
