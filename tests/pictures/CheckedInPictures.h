#pragma once
// The mixer's pictures as checked in, and the measures the tests take of them.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <utility>

inline constexpr int kPictureCount = 51;

// Greyed forms and the pictures they stand in for on greyed output strips.
inline constexpr std::pair<int, int> kGreyedForms[] = {{42, 2}, {43, 3}, {44, 1}, {45, 6},
                                                       {46, 4}, {47, 36}, {48, 5}, {50, 49}};

QString picturePath(const QString& folder, int index);
// Picture index (resource id - 101) from the checked-in folder, as 32-bit RGB;
// null when it cannot be read.
QImage checkedInPicture(int index);

// Mean colour of a rectangle of a picture.
QColor meanColour(const QImage& picture, const QRect& area);
// Relative luminance 0..1, and the contrast ratio of two colours (1..21).
double luminance(QColor colour);
double contrastRatio(QColor a, QColor b);
// Distance of two colours in RGB, 0..441.
double colourDistance(QColor a, QColor b);
// Mean of max - min over the channels of every pixel: 0 for greys.
double colourfulness(const QImage& picture);
