#pragma once
// The meter bits of a mixer window's options word.
#include <cstdint>

constexpr int kPeakReleaseShift = 14; // 2 bits: 0.249, 0.45, 0.711 dB a tick, or none
constexpr int kNoRelease = 3;
constexpr uint32_t kRmsPlus3dB = 1u << 18;
constexpr uint32_t kMeterRange40 = 1u << 19; // else 60 dB
constexpr uint32_t kNumberShowsRms = 1u << 20;
constexpr int kOverThresholdShift = 23; // 4 bits: over counts from this are an over

// Room for a number field's text.
constexpr int kPeakTextSize = 16;
// The number field's text of a level in dB below full scale: "Ovr" during an
// over, "-oo" for no signal.
void PeakToText(double dB, bool over, char* text);
