#pragma once
// Small pictures written for each test process: resources/pictures/<id>.png
// in a temporary folder that becomes the program's resources folder.
#include "corefoundation/MainBundle.h"
#include "quickdraw/QuickDrawTypes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// Every pixel tells where it is: red = x * 8, green = y * 8, blue = id.
inline QRgb fixturePixel(int id, int x, int y) { return qRgb(x * 8 % 256, y * 8 % 256, id % 256); }

inline QImage fixturePicture(int id, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, fixturePixel(id, x, y));
    return image;
}

class PictureFolder {
public:
    PictureFolder()
    {
        QDir(dir_.path()).mkpath("pictures");
        fixturePicture(101, 20, 12).save(dir_.filePath("pictures/101.png"));
        fixturePicture(102, 13, 13).save(dir_.filePath("pictures/102.png"));
        QFile broken(dir_.filePath("pictures/103.png"));
        broken.open(QIODevice::WriteOnly);
        broken.write("not a png");
        tw::setMainBundle({"quickdraw-tests", dir_.path().toStdString(), "QuickDraw Tests", false});
    }

private:
    QTemporaryDir dir_;
};

// The pixel at (x, y) of a pixel map, in its own coordinates.
inline QRgb pixelAt(const BitMap* bits, int x, int y)
{
    auto row = reinterpret_cast<const uint32_t*>(bits->baseAddr + (y - bits->bounds.top) * bits->rowBytes);
    return row[x - bits->bounds.left] | 0xff000000u;
}
