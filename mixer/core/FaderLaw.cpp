/*
 * Turns fader travel into integer gain words and into the short texts of the value fields. Integer
 * positions go through PosToInt, which applies the exponential law between two end stops and a
 * notch; PosToLog takes its decibels from that integer, so the text agrees with the gain. ndb and
 * m6db are derived from the same law, so changing its constants moves the notch as well.
 */
#include "mixer/core/FaderLaw.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

double eCubedLessOne() { return std::exp(3.0) - 1.0; }

// Where the law crosses 1.0, in pixels of the 137-pixel travel.
double unityPixel() { return std::log(eCubedLessOne() * 0.5 + 1.0) * 137.0 / 3.0; }

} // namespace

int Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

double Log2Lin(double p) { return 2.0 * (std::exp(3.0 * p) - 1.0) / eCubedLessOne(); }

double Lin2Log(double g) { return std::log(g * 0.5 * eCubedLessOne() + 1.0) / 3.0; }

// The law reaches unity at about pixel 107.57; truncating before the multiplication gives 107 * 8
// = 856.
int ComputeNdb() { return Truncate(unityPixel()) * 8; }

int ComputeM6db() { return Truncate(unityPixel() * 8.0) + 1; }

int PosToInt(int position)
{
    // Clearing the low three bits makes the eight positions 856 to 863 one notch at exactly 32768.
    if ((position & 0xFFF8) == ndb)
        return kUnityGain;
    if (position > kFaderTop - 1)
        return 2 * kUnityGain;
    if (position < 1)
        return 0;
    return Truncate(Log2Lin(position / double(kFaderTop)) * kUnityGain);
}

void PosToLog(int position, char* text, short kind)
{
    const int v = PosToInt(position);
    if (v == 0) {
        std::snprintf(text, kValueTextSize, "-oo");
        return;
    }
    const double reference = kind == 2 ? 65536.0 : 32768.0;
    std::snprintf(text, kValueTextSize, "%.1f", 20.0 * std::log10(v / reference));
}

void PanToText(int pan, char* text)
{
    if (pan <= kPanCentre - 1)
        std::snprintf(text, kValueTextSize, "L %.2f", 1.0 - pan / double(kPanRight));
    else if (pan >= kPanCentre + 1)
        std::snprintf(text, kValueTextSize, "R %.2f", pan / double(kPanRight));
    else
        std::snprintf(text, kValueTextSize, "<C>");
}

void begin_end(int strip, int& first, int& end)
{
    if (strip > 51) {
        first = 52;
        end = 80;
    } else if (strip <= 25) {
        first = 0;
        end = 26;
    } else {
        first = 26;
        end = 52;
    }
}
