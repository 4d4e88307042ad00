#pragma once
// The mixer's 51 pictures by index (resource id - 101).
#include <QImage>

namespace pictures {

inline constexpr int kPictureCount = 51;
inline constexpr int kFirstResourceId = 101;

// Needs a running QGuiApplication, for the fonts.
QImage drawPicture(int index);

} // namespace pictures
