/*
 * Makes ports for offscreen drawing and hands them out either as the port itself or as the handle
 * of its pixel map. Both kinds come from tw::newPort, but each needs its own dispose call, since
 * only screen buffers are in the table that leads from a handle back to its port.
 */
#include "quickdraw/GrafPort.h"
#include "quickdraw/Offscreen.h"
#include "quickdraw/Ports.h"

#include <map>

namespace {

bool usable(const Rect* rect)
{
    return rect && rect->right > rect->left && rect->bottom > rect->top;
}

// A screen buffer is the pixel map of a port that nobody draws into through
// the port calls.
std::map<PixMapHandle, GrafPtr>& screenBuffers()
{
    static std::map<PixMapHandle, GrafPtr> buffers;
    return buffers;
}

} // namespace

QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle, GDHandle,
                GWorldFlags)
{
    if (!offscreenGWorld || !usable(boundsRect) || pixelDepth < 0 || pixelDepth > 32)
        return kQDParamErr;
    *offscreenGWorld = tw::newPort(*boundsRect);
    return *offscreenGWorld ? kQDNoError : kQDMemFullErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) { tw::disposePort(offscreenGWorld); }

void GetGWorld(CGrafPtr* port, GDHandle* gdh)
{
    if (port)
        *port = tw::currentPort();
    if (gdh)
        *gdh = nullptr;
}

void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

// The handle is the address of a field inside the port, so it is valid only until the port is
// disposed.
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) { return offscreenGWorld ? &offscreenGWorld->master : nullptr; }

Boolean LockPixels(PixMapHandle pm) { return pm != nullptr; }

void UnlockPixels(PixMapHandle) {}

QDErr NewScreenBuffer(const Rect* globalRect, Boolean, GDHandle* gdh, PixMapHandle* offscreenPixMap)
{
    if (!offscreenPixMap || !usable(globalRect))
        return kQDParamErr;
    if (gdh)
        *gdh = nullptr;
    // The bounds stay in global coordinates: the buffer's first pixel is the top left corner of
    // globalRect.
    GrafPtr port = tw::newPort(*globalRect);
    if (!port)
        return kQDMemFullErr;
    *offscreenPixMap = &port->master;
    screenBuffers()[*offscreenPixMap] = port;
    return kQDNoError;
}

void DisposeScreenBuffer(PixMapHandle offscreenPixMap)
{
    // A handle that is not in the table, null included, is ignored without being dereferenced.
    auto it = screenBuffers().find(offscreenPixMap);
    if (it == screenBuffers().end())
        return;
    tw::disposePort(it->second);
    screenBuffers().erase(it);
}
