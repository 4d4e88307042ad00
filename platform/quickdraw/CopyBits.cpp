/*
 * Copies pixels between two 32-bit pixel maps. Both rectangles are first shifted so that a map's
 * first pixel is (0, 0), and a writable area is worked out from target, clip and mask. Equal sizes
 * at different base addresses are copied row by row; scaling, or a copy within one map, goes
 * through a painter. Either way the destination's port is then told that its pixels changed.
 */
#include "quickdraw/CopyBits.h"
#include "quickdraw/GrafPort.h"

#include <cstring>

namespace {

// With bounds.left 10 and bounds.top 20, a rect that starts at left 15, top 20 starts at (5, 0) in
// the map.
QRect localRect(const Rect& rect, const BitMap* bits)
{
    return tw::rectOf(rect).translated(-bits->bounds.left, -bits->bounds.top);
}

// Where a copy into dstBits may write, in its pixel coordinates: most often
// one rectangle, which spares the region arithmetic.
QRegion writable(const BitMap* dstBits, const QRect& target, RgnHandle maskRgn)
{
    QRegion area(target);
    QPoint shift(-dstBits->bounds.left, -dstBits->bounds.top);
    GrafPtr port = tw::currentPort();
    for (const QRegion* limit : {port && &port->pixMap == dstBits ? &port->clip : nullptr,
                                 maskRgn ? &tw::regionOf(maskRgn) : nullptr}) {
        if (!limit)
            continue;
        if (limit->rectCount() == 1)
            area = QRegion(area.boundingRect() & limit->boundingRect().translated(shift));
        else
            area &= limit->translated(shift);
    }
    return area;
}

// Pixel rows straight from the maps' memory.
struct Rows {
    Ptr base;
    SInt32 rowBytes;
    char* at(int x, int y) const { return base + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * 4; }
};

void copyRect(const Rows& from, const Rows& to, QPoint offset, const QRect& r)
{
    if (r.isEmpty())
        return;
    size_t bytes = size_t(r.width()) * 4;
    // QRect::bottom() is the last row inside the rectangle, hence <=.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to.at(r.left(), y), from.at(r.left() + offset.x(), y + offset.y()), bytes);
}

void copyRows(const Rows& from, QSize fromSize, const Rows& to, QSize toSize, const QRect& source,
              const QRegion& area, const QRect& target)
{
    // Leads from a destination pixel to its source pixel. Source (5, 0) and target (20, 10) give
    // (-15, -10); QRect(-offset, fromSize) below is then the source map seen from the destination,
    // starting at (15, 10).
    QPoint offset = source.topLeft() - target.topLeft();
    // Only what lies inside both pixel maps moves.
    QRect inside = target & QRect(QPoint(0, 0), toSize) & QRect(-offset, fromSize);
    if (area.rectCount() == 1) {
        copyRect(from, to, offset, inside & area.boundingRect());
        return;
    }
    for (const QRect& r : area & QRegion(inside))
        copyRect(from, to, offset, r);
}

} // namespace

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn)
{
    if (!srcBits || !dstBits || !srcRect || !dstRect || mode != srcCopy || !srcBits->baseAddr || !dstBits->baseAddr)
        return;
    QSize fromSize = tw::rectOf(srcBits->bounds).size();
    QSize toSize = tw::rectOf(dstBits->bounds).size();
    QRect source = localRect(*srcRect, srcBits);
    QRect target = localRect(*dstRect, dstBits);
    if (fromSize.isEmpty() || toSize.isEmpty() || source.isEmpty() || target.isEmpty())
        return;
    QRegion area = writable(dstBits, target & QRect(QPoint(0, 0), toSize), maskRgn);
    if (source.size() == target.size() && srcBits->baseAddr != dstBits->baseAddr) {
        copyRows(Rows{srcBits->baseAddr, srcBits->rowBytes}, fromSize, Rows{dstBits->baseAddr, dstBits->rowBytes},
                 toSize, source, area, target);
    } else {
        // Within one pixel map the source must not change under the copy.
        QImage from = tw::imageOf(srcBits).copy();
        // imageOf wraps the map's memory without copying it, so painting into this image writes
        // the destination itself.
        QImage to = tw::imageOf(dstBits);
        QPainter painter(&to);
        painter.setClipRegion(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(target), from, QRectF(source));
    }
    // portOfBits gives null for a map that belongs to no port, and pixelsChanged ignores null.
    tw::pixelsChanged(tw::portOfBits(dstBits));
}
