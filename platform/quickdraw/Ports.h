#pragma once
// Graphics ports. Drawing goes to the current port at once: into its pixels,
// clipped by its clip region. A window's port (carbon's GetWindowPort) is the
// back store that its window presents.
#include "quickdraw/QuickDrawTypes.h"

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// The pixels of a port, as CopyBits takes them.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);

// Clipping of the current port. A new port is clipped to nothing less than
// its whole coordinate plane.
void ClipRect(const Rect* rect);
// region receives a copy of the clip region.
void GetClip(RgnHandle region);
// The clip region becomes a copy of region.
void SetClip(RgnHandle region);

// Colours of the current port: ForeColor and BackColor take the classic
// colour constants; an RGBColor channel counts 0 to 65535.
void ForeColor(SInt32 color);
void BackColor(SInt32 color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);

// The pen of the current port: where DrawString starts (on the baseline).
void MoveTo(SInt16 h, SInt16 v);

// The mouse in the current port's coordinates, and a point of those turned
// into global (screen) coordinates.
void GetMouse(Point* mouse);
void LocalToGlobal(Point* point);
