#pragma once
// What a simulated card is made of, as the cards file and `add-card` give it:
// besides type, name, revision, model bits and rate, optionally its link, box,
// locked and synced inputs and test signals.
#include "kdriver/sim/MeterModel.h"
#include "kdriver/sim/Surroundings.h"

#include <nlohmann/json.hpp>

#include <array>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::kdriver {

struct CardConfig {
    int type = 0;
    std::string name;
    int revision = 0;
    int model = 0; // bit 0: the Quadrabox model bit of version, bit 1: the Zef bit
    uint32_t rate = 48000;
    bool linkUp = true;
    bool boxConnected = true;
    std::array<bool, kDigitalInputs> lock{};
    std::array<bool, kDigitalInputs> sync{};
    std::array<TestSignal, kChannels> signals{}; // inputs, then playbacks
};

// The default card: one Lumaport.
CardConfig defaultCardConfig();

// One card from its JSON object; nothing with a message when a field is wrong.
std::optional<CardConfig> parseCardConfig(const nlohmann::json& card, std::string& error);
// A JSON list of cards.
std::optional<std::vector<CardConfig>> parseCardList(const std::string& text, std::string& error);

bool isSupportedRate(uint64_t hz);

// "Lumaport", "Quadrabox", "4810", "4830" or "Zef"; type is 0..4.
const char* cardTypeName(int type);

} // namespace tw::kdriver
