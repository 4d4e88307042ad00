#pragma once
// Offscreen pixel maps: graphics worlds (ports of their own) and screen
// buffers (bare pixel maps). Both start white.
#include "quickdraw/QuickDrawTypes.h"

enum : QDErr {
    kQDNoError = 0,
    kQDParamErr = -50,
    kQDMemFullErr = -108,
};

// pixelDepth 0 is the screen's depth; the pixels are 32-bit in any case.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);
// The current port and device; a graphics world is its own device.
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);

// Pixels never move here; locking always succeeds.
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);

QDErr NewScreenBuffer(const Rect* globalRect, Boolean purgeable, GDHandle* gdh, PixMapHandle* offscreenPixMap);
void DisposeScreenBuffer(PixMapHandle offscreenPixMap);
