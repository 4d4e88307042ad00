#pragma once
// Platform-internal: a port owns 32-bit pixels and the drawing state that
// QuickDraw keeps per port. The carbon layer makes the ports of windows,
// sizes them with their content and tells them where they lie on the screen.
#include "quickdraw/QuickDrawTypes.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include <functional>

struct OpaqueGrafPtr {
    QImage pixels;
    PixMap pixMap{};
    PixMapPtr master = &pixMap;
    QRegion clip;
    QPoint pen;
    QRgb foreground = 0xff000000;
    QRgb background = 0xffffffff;
    SInt16 font = 0;
    SInt16 size = 12;
    SInt16 mode = srcOr;
    Fixed charExtra = 0;
    Fixed spaceExtra = 0;
    // Global position of the port's point (0, 0).
    std::function<QPoint()> globalOrigin;
    // Called after drawing changed the pixels.
    std::function<void()> changed;
};

struct OpaqueRgnHandle {
    QRegion region;
};

namespace tw {

// White pixels covering bounds, clipped to the whole plane; null when the
// pixels cannot be had.
GrafPtr newPort(const Rect& bounds);
void disposePort(GrafPtr port);
// New size; the pixels that stay keep their place, new ones are white. When
// the memory is lacking, the port keeps its size.
void resizePort(GrafPtr port, int width, int height);
GrafPtr currentPort();
// The port whose pixels bits are; null for other pixel maps.
GrafPtr portOfBits(const BitMap* bits);
void pixelsChanged(GrafPtr port);

// The pixels of a bit map (not copied; valid while the map is).
QImage imageOf(const BitMap* bits);
QRect rectOf(const Rect& rect);
Rect rectFrom(const QRect& rect);
QRegion& regionOf(RgnHandle region);

// Paints into the port in its own coordinates, clipped by its clip region.
void paintInPort(GrafPtr port, const std::function<void(QPainter&)>& paint);

} // namespace tw
