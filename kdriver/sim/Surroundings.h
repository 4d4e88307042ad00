#pragma once
// What the card sees around it: the box link and the digital inputs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tw::kdriver {

enum DigitalInput { kAdat1, kAdat2, kAdat3, kSpdif, kWordClock, kTimeCode, kDigitalInputs };

std::optional<DigitalInput> digitalInputNamed(const std::string& name);
const char* digitalInputName(DigitalInput input);

struct Surroundings {
    bool linkUp = true;
    bool boxConnected = true;
    // A 4830 may be fitted without its upper inputs or upper outputs (12..15).
    bool upperInputsPresent = true;
    bool upperOutputsPresent = true;
    uint32_t rate = 48000;
    std::array<bool, kDigitalInputs> lock{};
    std::array<bool, kDigitalInputs> sync{};
};

struct StatusWords {
    uint32_t status = 0;
    uint32_t version = 0;
    uint32_t control = 0;
};

// The three words of ReadStatus, from the card's settings word (register 16)
// and its surroundings.
StatusWords computeStatusWords(int type, int revision, int model, uint32_t settingsWord,
                               const Surroundings& around);

int speedModeOfRate(uint32_t rate);

} // namespace tw::kdriver
