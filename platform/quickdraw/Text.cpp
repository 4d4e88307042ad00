/*
 * Measures and draws length-prefixed strings with the current port's text settings, caching fonts
 * and laid-out strings. The setters only store values in the port; styleOf turns them into a font
 * when text is next measured or drawn. StringWidth and DrawString take their width from the same
 * layout, so measuring agrees with how far the pen moves.
 */
#include "corefoundation/PascalString.h"
#include "quickdraw/GrafPort.h"
#include "quickdraw/Text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStaticText>
#include <QStringList>

#include <cmath>
#include <map>
#include <tuple>

namespace {

// Font numbers are handed out by name; 0 is the application's font.
QStringList& fontNames()
{
    // Names are only ever appended, so a number once handed out keeps its name.
    static QStringList names;
    return names;
}

QString fromPascal(ConstStr255Param text) { return QString::fromStdString(tw::utf8FromPascal(text)); }

// Laid-out strings of a style; meter values repeat all the time.
constexpr size_t kLaidOutLimit = 2048;

struct LaidOut {
    QStaticText text;
    qreal width;
};

struct TextStyle {
    QFont font;
    QFontMetricsF metrics{font};
    std::map<QString, LaidOut> laidOut;

    // The reference holds only until a later call clears the cache, so use it before laying out
    // another string.
    const LaidOut& layout(const QString& string)
    {
        if (auto it = laidOut.find(string); it != laidOut.end())
            return it->second;
        // A full cache is emptied as a whole. The lookup comes first, so a string already held
        // never causes this.
        if (laidOut.size() >= kLaidOutLimit)
            laidOut.clear();
        QStaticText text(string);
        text.setTextFormat(Qt::PlainText);
        // Prepared with the font that DrawString sets on the painter; for another one QStaticText
        // would have to lay the text out again.
        text.prepare(QTransform(), font);
        return laidOut.emplace(string, LaidOut{text, metrics.horizontalAdvance(string)}).first->second;
    }
};

// Fonts and their metrics by port state, made once: a timer tick draws
// dozens of strings in one or two styles.
TextStyle& styleOf(GrafPtr port)
{
    static std::map<std::tuple<SInt16, SInt16, Fixed, Fixed>, TextStyle> styles;
    auto key = std::make_tuple(port->font, port->size, port->charExtra, port->spaceExtra);
    auto it = styles.find(key);
    if (it != styles.end())
        return it->second;
    QFont font;
    // Numbers start at 1, so 1 is the first name in the list. Zero, negative and unassigned
    // numbers leave the default font.
    if (port->font > 0 && port->font <= fontNames().size())
        font.setFamily(fontNames()[port->font - 1]);
    font.setPixelSize(port->size > 0 ? port->size : 12);
    // Fixed has 16 fraction bits: 65536 is one pixel, 32768 half a pixel.
    font.setLetterSpacing(QFont::AbsoluteSpacing, port->charExtra / 65536.0);
    font.setWordSpacing(port->spaceExtra / 65536.0);
    return styles.emplace(key, TextStyle{font, QFontMetricsF(font), {}}).first->second;
}

template <typename T> void setState(T OpaqueGrafPtr::*field, T value)
{
    if (GrafPtr port = tw::currentPort())
        port->*field = value;
}

} // namespace

void GetFNum(ConstStr255Param name, SInt16* familyID)
{
    if (!familyID)
        return;
    QString family = fromPascal(name);
    qsizetype index = fontNames().indexOf(family);
    if (index < 0) {
        fontNames().append(family);
        index = fontNames().size() - 1;
    }
    *familyID = SInt16(index + 1);
}

void TextFont(SInt16 font) { setState(&OpaqueGrafPtr::font, font); }

void TextSize(SInt16 size) { setState(&OpaqueGrafPtr::size, size); }

void TextMode(SInt16 mode) { setState(&OpaqueGrafPtr::mode, mode); }

void CharExtra(Fixed extra) { setState(&OpaqueGrafPtr::charExtra, extra); }

void SpaceExtra(Fixed extra) { setState(&OpaqueGrafPtr::spaceExtra, extra); }

SInt16 StringWidth(ConstStr255Param text)
{
    GrafPtr port = tw::currentPort();
    if (!port || !text)
        return 0;
    return SInt16(std::lround(styleOf(port).layout(fromPascal(text)).width));
}

void DrawString(ConstStr255Param text)
{
    GrafPtr port = tw::currentPort();
    if (!port || !text)
        return;
    TextStyle& style = styleOf(port);
    const LaidOut& laidOut = style.layout(fromPascal(text));
    const QFontMetricsF& metrics = style.metrics;
    // Copied because it is needed after paintInPort, whose changed callback runs code from
    // elsewhere.
    qreal width = laidOut.width;
    tw::paintInPort(port, [&](QPainter& painter) {
        // In modes other than srcOr the box behind the text is filled first, from the ascent above
        // the baseline down over the font's height.
        if (port->mode != srcOr)
            painter.fillRect(QRectF(port->pen.x(), port->pen.y() - metrics.ascent(), width, metrics.height()),
                             QColor(port->background));
        painter.setFont(style.font);
        painter.setPen(QColor(port->foreground));
        // A static text is placed by its top, the pen by the baseline.
        painter.drawStaticText(QPointF(port->pen.x(), port->pen.y() - metrics.ascent()), laidOut.text);
    });
    // The next string continues where this one ends: pen x 10 and width 24.6 give 35.
    port->pen.rx() += int(std::lround(width));
}
