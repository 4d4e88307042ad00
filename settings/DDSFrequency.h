#pragma once
// The free-running sample clock of the 4830 card: its seven settings and the
// frequency they give.
#include <cstdint>

struct DDSSettings {
    int32_t Active;
    int32_t Frequency;  // base frequency selection, 1-9
    int32_t Multiplier; // speed multiplier selection, 1-3
    int32_t Coarse;     // -1000..1000: up to 4 %
    int32_t CoarseActive;
    int32_t Fine;       // -1000..1000: up to 0.4 %
    int32_t FineActive;
};

// The frequency in Hz that the settings give, whether the clock is on or not.
uint32_t DDSFrequency(const DDSSettings& dds);
