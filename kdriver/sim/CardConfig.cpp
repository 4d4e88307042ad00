/*
 * Turns JSON descriptions of cards into checked CardConfig values. parseCardList() hands the
 * elements of a list to parseCardConfig(), which refuses unknown fields, reads the type, fills in
 * the defaults that depend on it and lets the read helpers replace them with the fields given. A
 * helper leaves its target alone when its key is absent; on a bad value it returns false with a
 * message, which ends the parse. The caller gets a whole configuration or nothing.
 */
#include "kdriver/sim/CardConfig.h"
#include "corefoundation/PascalString.h"

#include <algorithm>
#include <array>

namespace tw::kdriver {
namespace {

constexpr std::array<const char*, 5> kTypeNames = {"Lumaport", "Quadrabox", "4810", "4830", "Zef"};

// A revision that the card-type rule maps back to the card's type.
// Current firmware of each family, so a default card is one the programs accept.
int revisionForType(int type) { return type == 3 ? 160 : type == 2 ? 120 : 60; }

// The values are the bits of CardConfig::model: a Quadrabox gets bit 0 (1), a Zef bit 1 (2), the
// other types neither.
int modelForType(int type) { return type == 1 ? 1 : type == 4 ? 2 : 0; }

// Both bounds are allowed values. The type is tested before get(), so 48000.0 and "48000" are
// refused with the same message as a number out of range, and value keeps what it had.
bool readInt(const nlohmann::json& card, const char* key, int low, int high, int& value, std::string& error)
{
    if (!card.contains(key))
        return true;
    const nlohmann::json& field = card[key];
    if (!field.is_number_integer() || field.get<int64_t>() < low || field.get<int64_t>() > high) {
        error = std::string("card field \"") + key + "\" must be an integer from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    value = field.get<int>();
    return true;
}

bool readChoice(const nlohmann::json& card, const char* key, const char* yes, const char* no, bool& value,
                std::string& error)
{
    if (!card.contains(key))
        return true;
    const nlohmann::json& field = card[key];
    // A JSON value that is not a string equals neither word, so true or 1 ends in the error below.
    if (field == yes || field == no) {
        value = field == yes;
        return true;
    }
    error = std::string("card field \"") + key + "\" must be \"" + yes + "\" or \"" + no + "\"";
    return false;
}

// "lock": ["adat1", "wc"]: the inputs that carry the state.
bool readInputs(const nlohmann::json& card, const char* key, std::array<bool, kDigitalInputs>& inputs,
                std::string& error)
{
    if (!card.contains(key))
        return true;
    // The message is set ahead for the two failure returns below and cleared once the whole list
    // has been read.
    error = std::string("card field \"") + key + "\" must be a list of adat1 adat2 adat3 spdif wc tc";
    if (!card[key].is_array())
        return false;
    for (const nlohmann::json& name : card[key]) {
        const std::optional<DigitalInput> input = name.is_string() ? digitalInputNamed(name) : std::nullopt;
        if (!input)
            return false;
        // Names only switch inputs on, so a repeated name changes nothing and an empty list leaves
        // inputs as they were.
        inputs[size_t(*input)] = true;
    }
    error.clear();
    return true;
}

// "signals": {"in0": "sine:-6", "play3": "noise:-20"}.
bool readSignals(const nlohmann::json& card, std::array<TestSignal, kChannels>& signals, std::string& error)
{
    if (!card.contains("signals"))
        return true;
    if (!card["signals"].is_object()) {
        error = "card field \"signals\" must map in<K> or play<K> to a signal";
        return false;
    }
    for (const auto& item : card["signals"].items()) {
        const std::optional<size_t> slot = signalSlotNamed(item.key());
        const std::optional<TestSignal> signal =
            item.value().is_string() ? parseTestSignal(item.value()) : std::nullopt;
        if (!slot || !signal) {
            error = "bad signal \"" + item.key() + "\": give in<K> or play<K> (K 0..25) and sine|noise|silence:<dBFS>";
            return false;
        }
        signals[*slot] = *signal;
    }
    return true;
}

} // namespace

// The index is not checked; parseCardConfig() calls this only after readInt() has held the type to
// 0..4.
const char* cardTypeName(int type) { return kTypeNames[size_t(type)]; }

bool isSupportedRate(uint64_t hz)
{
    for (uint64_t rate : {32000, 44100, 48000, 64000, 88200, 96000, 128000, 176400, 192000})
        if (hz == rate)
            return true;
    return false;
}

CardConfig defaultCardConfig()
{
    std::string error;
    // The result can be dereferenced unchecked because type 0 alone parses: the other fields are
    // optional and the default rate, 48000, is a supported one.
    return *parseCardConfig(nlohmann::json{{"type", 0}}, error);
}

std::optional<CardConfig> parseCardConfig(const nlohmann::json& card, std::string& error)
{
    if (!card.is_object()) {
        error = "a card must be a JSON object";
        return std::nullopt;
    }
    // A misspelt key is an error here; otherwise its field would silently keep the default. A new
    // field needs its key in this list as well as a reader below.
    for (const auto& item : card.items()) {
        static const std::array<const char*, 10> known = {"type", "name", "revision", "model", "rate",
                                                          "link", "box",  "lock",     "sync",  "signals"};
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return item.key() == k; }) == known.end()) {
            error = "unknown card field \"" + item.key() + "\"";
            return std::nullopt;
        }
    }
    CardConfig config;
    if (!card.contains("type")) {
        error = "a card needs a \"type\" from 0 to 4";
        return std::nullopt;
    }
    if (!readInt(card, "type", 0, 4, config.type, error))
        return std::nullopt;
    // These defaults follow from the type, so it is read first and the optional fields after them.
    // A card with only type 3 becomes revision 160, model 0, name "4830".
    config.revision = revisionForType(config.type);
    config.model = modelForType(config.type);
    config.name = cardTypeName(config.type);
    int rate = int(config.rate);
    if (!readInt(card, "revision", -32768, 32767, config.revision, error) ||
        !readInt(card, "model", 0, 3, config.model, error) || !readInt(card, "rate", 0, 192000, rate, error) ||
        !readChoice(card, "link", "up", "down", config.linkUp, error) ||
        !readChoice(card, "box", "connected", "disconnected", config.boxConnected, error) ||
        !readInputs(card, "lock", config.lock, error) || !readInputs(card, "sync", config.sync, error) ||
        !readSignals(card, config.signals, error))
        return std::nullopt;
    // The range given to readInt() is only a coarse check: 50000 passes it and is refused here.
    if (!isSupportedRate(uint64_t(rate))) {
        error = "unsupported rate " + std::to_string(rate);
        return std::nullopt;
    }
    config.rate = uint32_t(rate);
    if (card.contains("name")) {
        // The card keeps its name in Mac Roman, in 31 bytes and an ending NUL.
        std::string stored;
        // The length counts Mac Roman bytes, not UTF-8 ones: 31 letters é take 62 bytes in the
        // JSON text but 31 in stored, and fit. stored serves this check only; config.name keeps
        // the UTF-8 text.
        if (!card["name"].is_string() || !macRomanFromUtf8(card["name"].get<std::string>(), stored) ||
            stored.size() > 31) {
            error = "card field \"name\" must be a string of at most 31 characters, all of them in Mac Roman";
            return std::nullopt;
        }
        config.name = card["name"].get<std::string>();
    }
    return config;
}

std::optional<std::vector<CardConfig>> parseCardList(const std::string& text, std::string& error)
{
    // With exceptions turned off, bad JSON gives a discarded value, which is reported like a value
    // that is not a list.
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        error = "the cards must be a JSON list";
        return std::nullopt;
    }
    std::vector<CardConfig> cards;
    for (const nlohmann::json& card : list) {
        // The first bad card rejects the whole list with that card's message. An empty list is
        // valid and gives no cards.
        std::optional<CardConfig> config = parseCardConfig(card, error);
        if (!config)
            return std::nullopt;
        cards.push_back(*config);
    }
    return cards;
}

} // namespace tw::kdriver
