/*
 * Loads the mixer's pictures by index and boils areas of them down to numbers that tests can
 * compare. checkedInPicture takes its path from picturePath and converts to RGB32, so pictures
 * compare by their pixels and not by the format they were stored in. meanColour turns a rectangle
 * into one colour, which the luminance, contrast and distance functions then rate.
 */
#include "CheckedInPictures.h"

#include <algorithm>
#include <cmath>

QString picturePath(const QString& folder, int index) { return QString("%1/%2.png").arg(folder).arg(101 + index); }

QImage checkedInPicture(int index)
{
    return QImage(picturePath(TW_PICTURES_FOLDER, index)).convertToFormat(QImage::Format_RGB32);
}

// The area must lie inside the picture and must not be empty, since the sums are divided by its
// pixel count.
QColor meanColour(const QImage& picture, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
        }
    const double n = double(area.width()) * area.height();
    return QColor(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
}

double luminance(QColor colour)
{
    // Undoes the sRGB curve. The three weights add up to 1, so white against black gives 1.05 /
    // 0.05 = 21.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrastRatio(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double colourDistance(QColor a, QColor b)
{
    const double dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
    return std::sqrt(dr * dr + dg * dg + db * db);
}

double colourfulness(const QImage& picture)
{
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            sum += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        }
    return sum / (double(picture.width()) * picture.height());
}
