#pragma once
// The pictures of the channel and output strips: backgrounds with fader
// track, scale and meter column, and the parts the mixer copies over them.
#include <QImage>

namespace pictures {

// Where the mixer puts each part of a strip, as offsets from its top-left.
struct StripGeometry {
    int height;
    int trackY;
    int meterTop;
    int numberY;
    int valueY;
    int nameY;
    bool channel; // has mute, solo, pan and bus fields
};
inline constexpr StripGeometry kChannelStrip{253, 53, 59, 36, 207, 224, true};
inline constexpr StripGeometry kOutputStrip{208, 21, 27, 4, 175, 192, false};
inline constexpr int kStripWidth = 36;
inline constexpr int kMeterWidth = 8;
inline constexpr int kMeterHeight = 139;

// Even strips are the left of a stereo pair and a shade lighter.
QImage stripBackground(const StripGeometry& strip, bool odd);
QImage faderKnob();
QImage panMarker();
QImage litMeter();
QImage peakMarker();
QImage overField();
QImage bankValueField();

enum class NameField { Selected, RecordOutput, SelectedRecordOutput };
QImage nameField(NameField kind);

// Two frames one above the other: in effect, and set but not in effect.
QImage muteButtonFrames();
QImage soloButtonFrames();

// Blank plate over a switched-off pair and beside short rows.
QImage blankPlate();

} // namespace pictures
