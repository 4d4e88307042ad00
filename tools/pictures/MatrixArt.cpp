/*
 * Paints the matrix cells as small opaque images: a fill first, then marks or a rim, with the grid
 * lines on row 0 and column 0. Empty cells can brighten those lines to show where a group starts,
 * while gain cells keep the plain grid colour and differ by fill, rim and flag.
 */
#include "MatrixArt.h"

#include "ArtKit.h"

namespace pictures {
namespace {

constexpr int kCellWidth = 32;
constexpr int kCellHeight = 12;
const QColor kGridLine{0x34, 0x38, 0x3f};
const QColor kGroupLine{0xa4, 0xb0, 0xc0};

// Every cell owns the grid lines along its top and left, so the grid stays
// whole whatever the neighbours are.
void gridLines(QPainter& p, QColor top, QColor left)
{
    hline(p, 0, kCellWidth - 1, 0, top);
    // Drawn second, so the shared corner pixel takes the left line's colour.
    vline(p, 0, 0, kCellHeight - 1, left);
}

} // namespace

QImage emptyCell(bool channelStartsGroup, bool outputStartsGroup)
{
    QImage image = canvas(kCellWidth, kCellHeight, QColor(0x1e, 0x21, 0x26));
    QPainter p(&image);
    p.fillRect(15, 6, 2, 1, QColor(0x3c, 0x41, 0x49));
    gridLines(p, channelStartsGroup ? kGroupLine : kGridLine, outputStartsGroup ? kGroupLine : kGridLine);
    return image;
}

QImage gainCell(GainCell kind)
{
    struct Look {
        QColor fill;
        QColor rim;
        QColor flag; // invalid: none
    };
    // Normal leaves the switch and takes the return after it, as would a value outside the enum,
    // so there is a valid look in every case.
    const Look look = [kind]() -> Look {
        switch (kind) {
        case GainCell::Unity:
            return {{0x11, 0x4a, 0x22}, {0x3a, 0xa8, 0x58}, {}};
        case GainCell::Muted:
            return {{0x40, 0x10, 0x12}, {0x8e, 0x2a, 0x2c}, {0xff, 0x5a, 0x50}};
        case GainCell::PhaseInverted:
            return {{0x26, 0x1a, 0x52}, {0x6c, 0x56, 0xc8}, {0xb4, 0xa2, 0xff}};
        case GainCell::Normal:
            break;
        }
        return {{0x07, 0x0b, 0x09}, {0x2c, 0x5a, 0x3a}, {}};
    }();
    QImage image = canvas(kCellWidth, kCellHeight, look.fill);
    QPainter p(&image);
    // The rim starts at 1, 1 and ends on the last column and row, leaving row 0 and column 0 free
    // for the grid lines.
    frame(p, QRect(1, 1, kCellWidth - 1, kCellHeight - 1), look.rim);
    gridLines(p, kGridLine, kGridLine);
    // A corner flag in the top right, where the centred value never reaches.
    if (look.flag.isValid())
        for (int i = 0; i < 4; ++i)
            hline(p, kCellWidth - 5 + i, kCellWidth - 2, 2 + i, look.flag);
    return image;
}

QImage matrixLabel()
{
    QImage image = canvas(kCellWidth, kCellHeight, QColor(0xc6, 0xcb, 0xd2));
    QPainter p(&image);
    hline(p, 0, kCellWidth - 1, 0, QColor(0xe6, 0xe9, 0xed));
    vline(p, 0, 0, kCellHeight - 1, QColor(0xe6, 0xe9, 0xed));
    hline(p, 0, kCellWidth - 1, kCellHeight - 1, QColor(0x7e, 0x85, 0x8f));
    vline(p, kCellWidth - 1, 0, kCellHeight - 1, QColor(0x7e, 0x85, 0x8f));
    return image;
}

} // namespace pictures
