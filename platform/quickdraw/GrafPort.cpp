/*
 * Keeps the graphics ports, their pixels and the current port, and sets the drawing state of that
 * port. newPort enters a port in a table under the address of its pixel map, so portOfBits can
 * lead from a bare map back to the port. The map's base address and row length mirror the port's
 * QImage and must be described anew when that image is replaced. Text and pictures are painted
 * through paintInPort, which sets origin and clip and then reports the change. State setters such
 * as ForeColor do nothing while no port is current.
 */
#include "quickdraw/GrafPort.h"
#include "quickdraw/Ports.h"

#include <QCursor>

#include <map>

namespace {

GrafPtr gCurrent = nullptr;

std::map<const BitMap*, GrafPtr>& ports()
{
    static std::map<const BitMap*, GrafPtr> all;
    return all;
}

// Spans -32768 to 32766 both ways; rectFrom turns the far edges into 32767, the largest SInt16, so
// the region still fits a Rect.
const QRegion kWholePlane(QRect(-32768, -32768, 65535, 65535));

// Must run after port->pixels is replaced. bits() detaches an image that shares its data, so the
// address taken is that of the port's own pixels.
void describe(GrafPtr port, const Rect& bounds)
{
    port->pixMap.baseAddr = reinterpret_cast<Ptr>(port->pixels.bits());
    port->pixMap.rowBytes = SInt32(port->pixels.bytesPerLine());
    port->pixMap.bounds = bounds;
    port->pixMap.pixelSize = 32;
}

// Keeps the high byte of a 16-bit channel: 65535 becomes 255, 32768 becomes 128, 255 becomes 0.
QRgb rgbOf(const RGBColor& c) { return qRgb(c.red >> 8, c.green >> 8, c.blue >> 8); }

QRgb classicColor(SInt32 color)
{
    switch (color) {
    case whiteColor:
        return qRgb(255, 255, 255);
    case redColor:
        return qRgb(255, 0, 0);
    case greenColor:
        return qRgb(0, 255, 0);
    case blueColor:
        return qRgb(0, 0, 255);
    default:
        // blackColor and values without a case of their own end here.
        return qRgb(0, 0, 0);
    }
}

} // namespace

namespace tw {

GrafPtr newPort(const Rect& bounds)
{
    QRect area = rectOf(bounds);
    // At least one pixel each way: a QImage with a side of 0 is null and would pass for lack of
    // memory.
    QImage pixels(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_RGB32);
    if (pixels.isNull())
        return nullptr;
    auto port = new OpaqueGrafPtr();
    port->pixels = pixels;
    port->pixels.fill(Qt::white);
    port->clip = kWholePlane;
    describe(port, bounds);
    ports()[&port->pixMap] = port;
    return port;
}

void disposePort(GrafPtr port)
{
    if (!port)
        return;
    // A deleted port must not stay current, as the calls below would still write through the
    // pointer.
    if (gCurrent == port)
        gCurrent = nullptr;
    ports().erase(&port->pixMap);
    delete port;
}

void resizePort(GrafPtr port, int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (port->pixels.width() == width && port->pixels.height() == height)
        return;
    QImage grown(width, height, QImage::Format_RGB32);
    // Without memory for the new size the port keeps its old pixels.
    if (grown.isNull())
        return;
    grown.fill(Qt::white);
    {
        // The block ends the painter before grown is assigned to the port and its memory
        // described.
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, port->pixels);
    }
    port->pixels = grown;
    // The top left corner stays and the far edges follow the size: left 10 and width 300 give
    // right 310.
    Rect bounds = port->pixMap.bounds;
    bounds.right = SInt16(bounds.left + width);
    bounds.bottom = SInt16(bounds.top + height);
    describe(port, bounds);
}

GrafPtr currentPort() { return gCurrent; }

GrafPtr portOfBits(const BitMap* bits)
{
    auto it = ports().find(bits);
    return it == ports().end() ? nullptr : it->second;
}

void pixelsChanged(GrafPtr port)
{
    if (port && port->changed)
        port->changed();
}

QImage imageOf(const BitMap* bits)
{
    QRect area = rectOf(bits->bounds);
    if (!bits->baseAddr || area.isEmpty())
        return QImage();
    return QImage(reinterpret_cast<uchar*>(bits->baseAddr), area.width(), area.height(), bits->rowBytes,
                  QImage::Format_RGB32);
}

// A Rect's right and bottom lie one past the last pixel, while both corners of a QRect are inside
// it. Top 0, left 0, bottom 10, right 20 becomes the corners (0, 0) and (19, 9); equal edges give
// an empty QRect.
QRect rectOf(const Rect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

Rect rectFrom(const QRect& rect)
{
    if (rect.isEmpty())
        return Rect{0, 0, 0, 0};
    return Rect{SInt16(rect.top()), SInt16(rect.left()), SInt16(rect.bottom() + 1), SInt16(rect.right() + 1)};
}

QRegion& regionOf(RgnHandle region) { return region->region; }

void paintInPort(GrafPtr port, const std::function<void(QPainter&)>& paint)
{
    if (!port)
        return;
    QPainter painter(&port->pixels);
    // Puts the corner of the bounds on the first pixel. This comes before clipping because the
    // painter reads a clip in the coordinates set at that time, and the port's clip is kept in
    // port coordinates.
    painter.translate(-port->pixMap.bounds.left, -port->pixMap.bounds.top);
    // A clip that leaves the whole port open costs nothing.
    QRect area = rectOf(port->pixMap.bounds);
    if (port->clip.rectCount() != 1)
        painter.setClipRegion(port->clip);
    else if (!port->clip.boundingRect().contains(area))
        painter.setClipRect(port->clip.boundingRect());
    paint(painter);
    // Ended before the report, so no painter is active on the pixels when the changed callback
    // uses them.
    painter.end();
    pixelsChanged(port);
}

} // namespace tw

void GetPort(GrafPtr* port)
{
    if (port)
        *port = gCurrent;
}

void SetPort(GrafPtr port) { gCurrent = port; }

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return port ? &port->pixMap : nullptr; }

void ClipRect(const Rect* rect)
{
    if (gCurrent && rect)
        gCurrent->clip = QRegion(tw::rectOf(*rect));
}

void GetClip(RgnHandle region)
{
    if (gCurrent && region)
        region->region = gCurrent->clip;
}

void SetClip(RgnHandle region)
{
    if (gCurrent && region)
        gCurrent->clip = region->region;
}

void ForeColor(SInt32 color)
{
    if (gCurrent)
        gCurrent->foreground = classicColor(color);
}

void BackColor(SInt32 color)
{
    if (gCurrent)
        gCurrent->background = classicColor(color);
}

void RGBForeColor(const RGBColor* color)
{
    if (gCurrent && color)
        gCurrent->foreground = rgbOf(*color);
}

void RGBBackColor(const RGBColor* color)
{
    if (gCurrent && color)
        gCurrent->background = rgbOf(*color);
}

void MoveTo(SInt16 h, SInt16 v)
{
    if (gCurrent)
        gCurrent->pen = QPoint(h, v);
}

void GetMouse(Point* mouse)
{
    if (!mouse)
        return;
    QPoint local = QCursor::pos();
    // Without a current port, or when it has no globalOrigin, the result stays in screen
    // coordinates.
    if (gCurrent && gCurrent->globalOrigin)
        local -= gCurrent->globalOrigin();
    *mouse = Point{SInt16(local.y()), SInt16(local.x())};
}

void LocalToGlobal(Point* point)
{
    if (!point || !gCurrent || !gCurrent->globalOrigin)
        return;
    QPoint origin = gCurrent->globalOrigin();
    point->h = SInt16(point->h + origin.x());
    point->v = SInt16(point->v + origin.y());
}
