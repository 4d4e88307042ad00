#pragma once
// Drawing primitives shared by every picture: pixel-exact fills, sunk fields,
// hardware-style buttons and small legends in Liberation Sans sized in pixels.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace pictures {

// An opaque picture of the given size, filled with one colour.
QImage canvas(int width, int height, QColor fill);

QFont pixelFont(int pixels, bool bold = false, qreal letterSpacing = 0);

// The colour a fraction t (0..1) of the way from a to b.
QColor blend(QColor a, QColor b, double t);

void hline(QPainter& p, int x0, int x1, int y, QColor colour);
void vline(QPainter& p, int x, int y0, int y1, QColor colour);
void frame(QPainter& p, const QRect& r, QColor colour);
// Rows of r run from top to bottom colour.
void verticalGradient(QPainter& p, const QRect& r, QColor top, QColor bottom);
// A dark field sunk into the plate: shadow above and left, light edge below
// and right, so that texts drawn over it by the mixer sit in a window.
void sunkField(QPainter& p, const QRect& r, QColor fill);

void legend(QPainter& p, const QRect& box, const QString& text, const QFont& font, QColor colour,
            int flags = Qt::AlignCenter);

// The colours of one button face; a lit button swaps in bright ones.
struct ButtonLook {
    QColor top;
    QColor bottom;
    QColor edge;
    QColor highlight;
    QColor legend;
};
// A square-cornered key cap that fills r completely, so it looks the same on
// any plate it is copied onto.
void buttonCap(QPainter& p, const QRect& r, const ButtonLook& look);
// A cap with a letter or digit on it.
void letterButton(QPainter& p, const QRect& r, const ButtonLook& look, const QString& letter);

// A button drawn twice, one frame above the other, as the mixer copies its
// two states from one picture.
using ButtonPainter = void (*)(QPainter&, const QRect&, const ButtonLook&, const QString&);
QImage twoFrames(QSize frame, ButtonPainter draw, const ButtonLook& first, const ButtonLook& second,
                 const QString& legend);

// The greyed form of a picture: colours drained and contrast halved, so a
// disabled part still shows its shape and its texts stay readable.
QImage greyed(const QImage& picture);

} // namespace pictures
