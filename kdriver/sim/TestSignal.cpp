/*
 * Converts test signals and signal slots to text and back. Each parser takes the whole string or
 * nothing: an unknown word, a bad number or trailing characters give nullopt.
 */
#include "kdriver/sim/TestSignal.h"

#include <charconv>
#include <cmath>

namespace tw::kdriver {

std::string TestSignal::text() const
{
    // Indexed by kind, so the order must follow the enum.
    static const char* const names[] = {"silence", "sine", "noise"};
    char level[32];
    // %g drops trailing zeros: a sine at -6.0 becomes "sine:-6". Silence gets its level too, as
    // "silence:0", which parseTestSignal accepts.
    std::snprintf(level, sizeof(level), "%g", dbfs);
    return std::string(names[kind]) + ":" + level;
}

constexpr size_t kPerRow = 26;

std::string signalSlotName(size_t slot)
{
    // Slot 29 lies past the 26 inputs and 29 % 26 is 3, so it becomes "play3". Slots from 52 on
    // would repeat playback names.
    return (slot < kPerRow ? "in" : "play") + std::to_string(slot % kPerRow);
}

std::optional<size_t> signalSlotNamed(const std::string& name)
{
    const bool input = name.starts_with("in");
    if (!input && !name.starts_with("play"))
        return std::nullopt;
    const std::string number = name.substr(input ? 2 : 4);
    size_t channel = 0;
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), channel);
    // from_chars stops at the first character that is no digit, so "in3x" fails on rest; "in26"
    // fails on the range.
    if (number.empty() || error != std::errc() || rest != number.data() + number.size() || channel >= kPerRow)
        return std::nullopt;
    return channel + (input ? 0 : kPerRow);
}

std::optional<TestSignal> parseTestSignal(const std::string& text)
{
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    TestSignal signal;
    if (kind == "sine")
        signal.kind = TestSignal::Sine;
    else if (kind == "noise")
        signal.kind = TestSignal::Noise;
    else if (kind != "silence")
        return std::nullopt;
    if (colon == std::string::npos)
        return signal.kind == TestSignal::Silence ? std::optional(signal) : std::nullopt;
    const char* begin = text.c_str() + colon + 1;
    const char* end = text.c_str() + text.size();
    const auto [rest, error] = std::from_chars(begin, end, signal.dbfs);
    // from_chars also reads "inf" and "nan"; nan would pass both range comparisons, hence the
    // finite test.
    if (error != std::errc() || rest != end || begin == end || !std::isfinite(signal.dbfs) || signal.dbfs > 24.0 ||
        signal.dbfs < -200.0)
        return std::nullopt;
    return signal;
}

} // namespace tw::kdriver
