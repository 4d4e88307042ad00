#pragma once
// The test signal that the simulation feeds into one input or playback.
#include <optional>
#include <string>

namespace tw::kdriver {

struct TestSignal {
    enum Kind { Silence, Sine, Noise } kind = Silence;
    double dbfs = 0.0; // peak level; 0 dB is full scale

    std::string text() const;
};

// "sine:-6", "noise:-20.5", "silence" (a level after silence is allowed and kept).
std::optional<TestSignal> parseTestSignal(const std::string& text);

// The signal slot of "in<K>" (inputs 0..25, slots 0..25) or "play<K>"
// (playbacks 0..25, slots 26..51).
std::optional<size_t> signalSlotNamed(const std::string& name);
std::string signalSlotName(size_t slot);

} // namespace tw::kdriver
