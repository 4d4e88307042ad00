#pragma once
// The button panel at the right of the mixer window: its two halves with the
// buttons in their released look, and the pressed looks copied over them.
#include <QImage>

namespace pictures {

inline constexpr int kPanelWidth = 72;
inline constexpr int kPanelHalfHeight = 253;

QImage upperPanel();
QImage lowerPanel();

// Two frames: on with strips muted (soloed), and on with none.
QImage muteMasterFrames();
QImage soloMasterFrames();

QImage viewButtonPressed();
QImage presetButtonPressed(int preset); // 1..8
QImage storeButtonPressed();
QImage cardButtonPressed(int card);     // 1..3
QImage monitorButtonPressed();

} // namespace pictures
