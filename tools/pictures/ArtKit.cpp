/*
 * Supplies the fills, fonts and button faces from which the other picture sources are built. Lines
 * and gradients reduce to one-pixel fillRect calls, and larger shapes such as fields and caps are
 * layered from them, so later calls overwrite earlier pixels. Only legend changes the painter's
 * state, and it restores it.
 */
#include "ArtKit.h"

namespace pictures {

QImage canvas(int width, int height, QColor fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QFont pixelFont(int pixels, bool bold, qreal letterSpacing)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QColor blend(QColor a, QColor b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Both end points are painted, hence the + 1: x0 = 5 and x1 = 66 cover 62 pixels. This matches
// QRect, whose right() and bottom() are the last pixels inside.
void hline(QPainter& p, int x0, int x1, int y, QColor colour) { p.fillRect(x0, y, x1 - x0 + 1, 1, colour); }

void vline(QPainter& p, int x, int y0, int y1, QColor colour) { p.fillRect(x, y0, 1, y1 - y0 + 1, colour); }

void frame(QPainter& p, const QRect& r, QColor colour)
{
    hline(p, r.left(), r.right(), r.top(), colour);
    hline(p, r.left(), r.right(), r.bottom(), colour);
    vline(p, r.left(), r.top(), r.bottom(), colour);
    vline(p, r.right(), r.top(), r.bottom(), colour);
}

void verticalGradient(QPainter& p, const QRect& r, QColor top, QColor bottom)
{
    const int rows = r.height();
    for (int i = 0; i < rows; ++i) {
        // Dividing by rows - 1 lets the last row reach the bottom colour exactly; a single row
        // would divide by zero, so it takes the top colour.
        hline(p, r.left(), r.right(), r.top() + i, blend(top, bottom, rows > 1 ? double(i) / (rows - 1) : 0.0));
    }
}

void sunkField(QPainter& p, const QRect& r, QColor fill)
{
    p.fillRect(r, fill);
    hline(p, r.left(), r.right(), r.top(), QColor(0x08, 0x09, 0x0b));
    vline(p, r.left(), r.top(), r.bottom(), QColor(0x08, 0x09, 0x0b));
    // Starting one pixel in leaves the bottom left corner to the shadow, as the next line does for
    // the top right one.
    hline(p, r.left() + 1, r.right(), r.bottom(), QColor(0x4a, 0x50, 0x59));
    vline(p, r.right(), r.top() + 1, r.bottom(), QColor(0x4a, 0x50, 0x59));
}

void legend(QPainter& p, const QRect& box, const QString& text, const QFont& font, QColor colour, int flags)
{
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, flags, text);
    p.restore();
}

void buttonCap(QPainter& p, const QRect& r, const ButtonLook& look)
{
    p.fillRect(r, look.edge);
    const QRect face = r.adjusted(1, 1, -1, -1);
    verticalGradient(p, face, look.top, look.bottom);
    hline(p, face.left(), face.right(), face.top(), look.highlight);
    // Soften the corners: the edge colour steps in by one pixel.
    for (const QPoint corner : {face.topLeft(), face.topRight(), face.bottomLeft(), face.bottomRight()})
        p.fillRect(corner.x(), corner.y(), 1, 1, look.edge.lighter(130));
}

void letterButton(QPainter& p, const QRect& r, const ButtonLook& look, const QString& letter)
{
    buttonCap(p, r, look);
    // The box is one pixel wider on the right, which moves the centred letter by half a pixel.
    legend(p, r.adjusted(0, 0, 1, 0), letter, pixelFont(9, true), look.legend);
}

QImage twoFrames(QSize frame, ButtonPainter draw, const ButtonLook& first, const ButtonLook& second,
                 const QString& legend)
{
    QImage image = canvas(frame.width(), 2 * frame.height(), Qt::black);
    QPainter p(&image);
    draw(p, QRect(QPoint(0, 0), frame), first, legend);
    draw(p, QRect(QPoint(0, frame.height()), frame), second, legend);
    return image;
}

QImage greyed(const QImage& picture)
{
    // The conversion guarantees 32 bits per pixel, which the QRgb cast below relies on; the
    // caller's picture stays unchanged.
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Halving and lifting maps 0..255 to 44..171, so even with 4 added to blue the result
            // needs no clamping.
            const int grey = qGray(row[x]) / 2 + 44;
            row[x] = qRgb(grey, grey, grey + 4);
        }
    }
    return result;
}

} // namespace pictures
