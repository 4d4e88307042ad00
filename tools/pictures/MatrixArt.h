#pragma once
// The cells and labels of the matrix window, 32 x 12 each.
#include <QImage>

namespace pictures {

// An empty cell; a group start draws a bright line along the cell's top
// (its channel begins an interface group) or left edge (its output does).
QImage emptyCell(bool channelStartsGroup, bool outputStartsGroup);

enum class GainCell { Normal, Unity, Muted, PhaseInverted };
QImage gainCell(GainCell kind);

QImage matrixLabel();

} // namespace pictures
