#pragma once
// Mixer windows on three simulated cards (a Lumaport, a 4830 and a Zef) in a
// process set up as TVAX Mixer: nib, pictures, config folder of its own.
// Their links are found stable but the cards marked failed, so that a load
// runs the whole re-send without waiting for the driver.
#include "mixer/core/MixerWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// Window 0..2; made at the first call.
MixerWindow& mixer(int card);
// The mixer's preferences folder ("Tidewell DSP" in the config folder).
const std::string& mixFolder();
// Writes bytes to a file of that folder.
void writeMixFile(const std::string& name, const uint8_t* data, size_t size);
// A file of length bytes made of pattern repeated, so that short inputs
// reach deep into a file; zeros when pattern is empty.
std::vector<uint8_t> tiled(const uint8_t* pattern, size_t size, size_t length);

} // namespace fuzzing
