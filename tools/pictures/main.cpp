// tidewell-pictures <folder>: draws the mixer's pictures and writes them as
// 101.png ... 151.png into the folder.
#include "PictureSet.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The pictures never depend on a screen; fonts come from fontconfig alone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    for (int index = 0; index < pictures::kPictureCount; ++index) {
        const QString path = folder.filePath(QString("%1.png").arg(pictures::kFirstResourceId + index));
        if (!pictures::drawPicture(index).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
