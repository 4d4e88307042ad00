// The pictures every strip, button and matrix graphic is copied from.
#include "mixer/shell/main.h"

namespace {

// A picture drawn at its own frame into a screen buffer of that size; the
// buffer stays blank when no graphics world can be had.
PixMapHandle renderPicture(PicHandle picture)
{
    const Rect frame = (*picture)->picFrame;
    const Rect bounds = {0, 0, SInt16(frame.bottom - frame.top), SInt16(frame.right - frame.left)};
    PixMapHandle buffer = nullptr;
    if (NewScreenBuffer(&bounds, false, nullptr, &buffer) != kQDNoError)
        return nullptr;
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0) != kQDNoError)
        return buffer;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PixMapHandle worldPixels = GetGWorldPixMap(world);
    LockPixels(worldPixels);
    LockPixels(buffer);
    DrawPicture(picture, &bounds);
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(*worldPixels, *buffer, &bounds, &bounds, srcCopy, nullptr);
    UnlockPixels(buffer);
    UnlockPixels(worldPixels);
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    return buffer;
}

} // namespace

bool LoadPictures()
{
    for (int i = 0; i < kPictures; ++i) {
        bitmap[i] = nullptr;
        PicHandle picture = GetPicture(SInt16(kFirstPictureId + i));
        if (!picture)
            return false;
        bitmap[i] = renderPicture(picture);
    }
    return true;
}

void ReleasePictures()
{
    for (PixMapHandle& pixels : bitmap) {
        if (pixels)
            DisposeScreenBuffer(pixels);
        pixels = nullptr;
    }
}
