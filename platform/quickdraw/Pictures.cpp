/*
 * Loads a picture on first request, keeps it decoded in a table by id and draws it into the
 * current port. GetPicture hands out the address of an entry's master pointer, and DrawPicture
 * searches the table for that address to find the image.
 */
#include "corefoundation/MainBundle.h"
#include "quickdraw/GrafPort.h"
#include "quickdraw/Pictures.h"

#include <QImage>
#include <QString>

#include <map>
#include <memory>

namespace {

// Pictures come from outside the program; larger ones are refused.
constexpr int kLargestSide = 8192;

// Must stay at one address: master points into the object itself and handles point at master. The
// table therefore holds it by unique_ptr.
struct LoadedPicture {
    Picture header{};
    PicPtr master = &header;
    QImage image;
};

std::map<SInt16, std::unique_ptr<LoadedPicture>>& pictures()
{
    static std::map<SInt16, std::unique_ptr<LoadedPicture>> loaded;
    return loaded;
}

const LoadedPicture* find(PicHandle handle)
{
    for (auto& [id, picture] : pictures())
        if (&picture->master == handle)
            return picture.get();
    return nullptr;
}

} // namespace

PicHandle GetPicture(SInt16 pictureID)
{
    auto& loaded = pictures();
    if (auto it = loaded.find(pictureID); it != loaded.end())
        return &it->second->master;
    QString path = QString::fromStdString(tw::mainBundle().resourcesFolder) + "/pictures/" +
                   QString::number(pictureID) + ".png";
    QImage image(path);
    // The limit also keeps both sides within SInt16 for picFrame. A failure is not remembered, so
    // the next call tries the file again.
    if (image.isNull() || image.width() > kLargestSide || image.height() > kLargestSide)
        return nullptr;
    auto picture = std::make_unique<LoadedPicture>();
    picture->image = image.convertToFormat(QImage::Format_RGB32);
    picture->header.picFrame = Rect{0, 0, SInt16(image.height()), SInt16(image.width())};
    PicHandle handle = &picture->master;
    loaded[pictureID] = std::move(picture);
    return handle;
}

void DrawPicture(PicHandle picture, const Rect* dstRect)
{
    const LoadedPicture* loaded = find(picture);
    if (!loaded || !dstRect)
        return;
    tw::paintInPort(tw::currentPort(), [&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(tw::rectOf(*dstRect)), loaded->image);
    });
}
