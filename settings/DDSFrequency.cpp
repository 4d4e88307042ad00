/*
 * Multiplies a base frequency by the speed multiplier and both fader factors, then cuts off the
 * fraction. Selections outside their lists fall back to 44100 and a factor of 1, so settings that
 * are all zero give 44100.
 */
#include "settings/DDSFrequency.h"

namespace {

double baseFrequency(int32_t selection)
{
    static constexpr double kBase[9] = {48048, 48000, 47952, 46080, 45937, 44144, 44100, 44056, 32000};
    return selection >= 1 && selection <= 9 ? kBase[selection - 1] : 44100;
}

double multiplierFactor(int32_t selection) { return selection == 2 ? 2 : selection == 3 ? 4 : 1; }

// A fader position outside its range counts as no offset.
double faderFactor(int32_t active, int32_t position, double span)
{
    if (!active || position < -1000 || position > 1000)
        return 1;
    // Position 500 with span 0.04 gives 1.02.
    return 1 + (position / 1000.0) * span;
}

} // namespace

uint32_t DDSFrequency(const DDSSettings& dds)
{
    const double f = ((baseFrequency(dds.Frequency) * multiplierFactor(dds.Multiplier)) *
                      faderFactor(dds.CoarseActive, dds.Coarse, 0.04)) *
                     faderFactor(dds.FineActive, dds.Fine, 0.004);
    return uint32_t(f);
}
