// A strip's level meter: the card's peak and RMS readings as dB below full
// scale with release and peak hold, drawn by redrawing only the rows that
// changed, and the number field of the loudest level of the last half second.
#include "mixer/core/slider.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/LevelMeter.h"
#include "mixer/core/MixerPictures.h"
#include "mixer/core/MixerWindow.h"

#include <cmath>
#include <cstdio>

namespace {

// Levels here are decibels below full scale, so a larger number is quieter, and this value lies
// beyond kFloor and both meter ranges.
constexpr double kNoSignal = 1000.0;
// Below this a falling meter shows no signal.
constexpr double kFloor = 138.47;
constexpr double kPeakFullScale = 8388607.0;
// 8388607 squared times 131056, the card's full-scale mean square.
constexpr double kRmsFullScale = 9.222243938193244e18;
// 10 * log10(2): with it a full-scale sine reads the same RMS as its peak.
constexpr double kRmsBoost = 3.010299957;
constexpr double kRmsRelease = 0.711;
constexpr double kPeakReleases[3] = {0.249, 0.44999999999999996, 0.711};
constexpr int kColumn = 139;
constexpr int kMarker = 4;
constexpr int kMeterX = 20;
constexpr int kNumberTicks = 15;
constexpr unsigned kNumberColour = 0x00FF40;

} // namespace

// dB counts downward from full scale, hence the minus sign in the formats: 6.02 gives -6.02. From
// 100 up a decimal is dropped, so 120.46 gives -120.5.
void PeakToText(double dB, bool over, char* text)
{
    if (over)
        std::snprintf(text, kPeakTextSize, "Ovr");
    else if (dB <= 0.001)
        std::snprintf(text, kPeakTextSize, "0.00");
    else if (dB > 138.0)
        std::snprintf(text, kPeakTextSize, "-oo");
    else if (dB >= 100.0)
        std::snprintf(text, kPeakTextSize, "-%.1f", dB);
    else
        std::snprintf(text, kPeakTextSize, "-%.2f", dB);
}

// Gives the rows to light in the 139-row column: with the 60 dB range, 30 dB gives 139 - 69 = 70,
// and 60 dB or quieter gives 0.
int slider::LogToHeight(double dB)
{
    const double range = (mixer->options & kMeterRange40) ? 40.0 : 60.0;
    if (dB >= range)
        return 0;
    const int h = kColumn - static_cast<int>(dB / range * 139.0);
    return h < 0 ? 0 : h;
}

void slider::level_meter(int peak, long long rms)
{
    if (!shown)
        return;
    meterTicks++;
    const uint32_t options = mixer->options;
    const bool over = (static_cast<uint32_t>(peak) & 0xF) >= ((options >> kOverThresholdShift) & 0xF);

    // Bits 8 to 30 are the 23-bit level; half scale, 4194304, gives 6.02 dB. Zero is handled apart
    // because its logarithm is infinite.
    const int level = (peak >> 8) & 0x7FFFFF;
    const double dB = level == 0 ? kNoSignal : -20.0 * std::log10(level / kPeakFullScale);
    const int release = (options >> kPeakReleaseShift) & 3;
    // Adding decibels lets the level fall, once per call. This precedes the comparison so that a
    // reading at least as loud takes over at once; with kNoRelease the peak is held.
    if (release != kNoRelease)
        peakLevel += kPeakReleases[release];
    if (peakLevel > kFloor)
        peakLevel = kNoSignal;
    if (dB <= peakLevel)
        peakLevel = dB;
    double v = peakLevel;
    const int m = LogToHeight(peakLevel);
    int b = m;

    // Strips without an RMS reading keep b equal to m: the bar shows the peak and no marker is
    // drawn.
    const bool rmsReading = index < kChannelStrips || mixer->hardware.cardType == k4810 ||
                            mixer->hardware.cardType == k4830;
    if (rmsReading) {
        const double meanSquare = rms < 0 ? 0.0 : static_cast<double>(rms);
        const double r = std::sqrt(meanSquare / kRmsFullScale);
        double R = kNoSignal;
        if (r > 0.0) {
            R = -20.0 * std::log10(r);
            if (options & kRmsPlus3dB) {
                R -= kRmsBoost;
                if (R < 0.0)
                    R = 0.0;
            }
        }
        double shownRms = R;
        // At single speed the RMS is shown as it arrives; at higher speeds the release is applied
        // here, starting from no signal after a switch.
        if (mixer->hardware.speedMode < 1) {
            rmsLevel = kNoSignal;
        } else {
            rmsLevel += kRmsRelease;
            if (rmsLevel > kFloor)
                rmsLevel = kNoSignal;
            if (R <= rmsLevel)
                rmsLevel = R;
            shownRms = rmsLevel;
        }
        if (options & kNumberShowsRms)
            v = shownRms;
        b = LogToHeight(shownRms);
    }

    const int B0 = barHeight;
    if (b != B0 || meterRedraw || (m != peakMarkerHeight && rmsReading)) {
        const short column = meterTop;
        if (meterRedraw) {
            bit_blit(kMeterX, column, 8, kColumn, background, kMeterX, column);
            bit_blit(kMeterX, static_cast<short>(column + kColumn - b), 8, static_cast<short>(b), kLitMeter, 0,
                     static_cast<short>(kColumn - b));
        } else if (b > B0) {
            // Growth draws just the new rows: from 50 to 60 it copies 10 rows, taken from picture
            // row 79 so that picture and column stay aligned.
            bit_blit(kMeterX, static_cast<short>(column + kColumn - b), 8, static_cast<short>(b - B0), kLitMeter, 0,
                     static_cast<short>(kColumn - b));
        } else if (b < B0) {
            const short top = static_cast<short>(column + kColumn - B0);
            bit_blit(kMeterX, top, 8, static_cast<short>(B0 - b), background, kMeterX, top);
        }
        barHeight = b;

        const int M0 = peakMarkerHeight;
        if (rmsReading && (m != M0 || meterRedraw)) {
            const short t = static_cast<short>(column + kColumn - M0);
            // The old marker covers four rows down from M0. With M0 = 60 and b = 58, two rows go
            // back to background and two to lit bar before the new marker is drawn at m.
            if (b > M0 - kMarker && b != 0) {
                // The old marker reaches into the lit bar.
                if (b < M0) {
                    bit_blit(kMeterX, t, 8, static_cast<short>(M0 - b), background, kMeterX, t);
                    bit_blit(kMeterX, static_cast<short>(column + kColumn - b), 8,
                             static_cast<short>(kMarker - (M0 - b)), kLitMeter, 0, static_cast<short>(kColumn - b));
                } else {
                    bit_blit(kMeterX, t, 8, kMarker, kLitMeter, 0, static_cast<short>(kColumn - M0));
                }
            } else {
                bit_blit(kMeterX, t, 8, kMarker, background, kMeterX, t);
            }
            if (m > 0)
                bit_blit(kMeterX, static_cast<short>(column + kColumn - m), 8,
                         static_cast<short>(m < kMarker ? m : kMarker), kPeakMarker, 0, 0);
            peakMarkerHeight = m;
        }
    }

    if (v < lowestLevel)
        lowestLevel = v;
    // The number is renewed on the sixteenth call, or at once on an over or a redraw; the window
    // then starts again from no signal.
    if (meterTicks > kNumberTicks || meterRedraw || over) {
        meterTicks = 0;
        if (lowestLevel != shownLevel || meterRedraw || over != (overShown != 0)) {
            draw_peak(lowestLevel, over);
            shownLevel = lowestLevel;
        }
        lowestLevel = kNoSignal;
    }
    meterRedraw = 0;
}

void slider::draw_peak(double dB, bool over)
{
    overShown = over ? 1 : 0;
    const short f = kind == 2 ? 4 : 36;
    // The field is repainted first, or the new text would be drawn over the old one.
    if (over)
        bit_blit(3, f, 29, 12, kOverField, 0, 0);
    else
        bit_blit(3, f, 29, 12, background, 3, valueY);
    char text[kPeakTextSize];
    PeakToText(dB, over, text);
    DrawText(text, x + 3, y + f, 29, 12, kNumberColour, false);
}
