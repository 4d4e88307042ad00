/*
 * Builds the messages of faders, V-Pots and buttons, and decodes what the surface is sent.
 * SurfaceState::apply is the decoder: it tries the fader, master level, ring, LED and LCD forms in
 * turn and stores what it finds. describe runs apply on a fresh SurfaceState to learn whether a
 * message is known, then words it from that state and the raw bytes, or falls back to hex. Button
 * names and notes are looked up in one shared table, in both directions.
 */
#include "MackieProtocol.h"

#include <cstdio>
#include <map>

namespace tw::surface {

namespace {

constexpr uint8_t kLcdHeader[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12};
constexpr uint8_t kRingController = 0x30;

// Buttons by note; the channel groups are numbered 1..8.
const std::map<std::string, int>& namedButtons()
{
    // Built once, on the first call, and shared by later ones.
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> table;
        const char* groups[] = {"rec", "solo", "mute", "select", "vpot"};
        // Each group takes eight notes in a row: select3 is 3 * 8 + 3 - 1 = 26.
        for (int group = 0; group < 5; ++group)
            for (int k = 1; k <= kChannels; ++k)
                table[groups[group] + std::to_string(k)] = group * 8 + k - 1;
        // f1 to f8 become notes 54 to 61.
        for (int k = 1; k <= 8; ++k)
            table["f" + std::to_string(k)] = 53 + k;
        const std::pair<const char*, int> single[] = {
            {"track", 40},        {"send", 41},         {"pan", 42},           {"plugin", 43},
            {"eq", 44},           {"instrument", 45},   {"bank-left", 46},     {"bank-right", 47},
            {"channel-left", 48}, {"channel-right", 49}, {"midi-tracks", 62},   {"inputs", 63},
            {"audio-tracks", 64}, {"audio-instrument", 65}, {"rewind", 91},    {"forward", 92},
            {"stop", 93},         {"play", 94},         {"up", 96},            {"down", 97},
            {"left", 98},         {"right", 99}};
        for (const auto& [name, note] : single)
            table[name] = note;
        return table;
    }();
    return names;
}

bool isLcdText(const uint8_t* data, size_t length)
{
    // Eight bytes at least: six of header, the position and the closing F7. This is what lets
    // apply and describe read the position unchecked.
    if (length < sizeof kLcdHeader + 2 || data[length - 1] != 0xF7)
        return false;
    for (size_t i = 0; i < sizeof kLcdHeader; ++i)
        if (data[i] != kLcdHeader[i])
            return false;
    return true;
}

std::string hex(const uint8_t* data, size_t length)
{
    std::string text;
    char byte[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", data[i]);
        text += byte;
    }
    return text;
}

const char* ledText(uint8_t velocity)
{
    return velocity == 0 ? "off" : velocity == 0x7F ? "on" : "blinking";
}

} // namespace

Bytes faderMessage(int fader, int value)
{
    // The low three bits of the value go to bits 4 to 6 of the first data byte, the upper seven to
    // the second. 724 is 90 * 8 + 4 and is sent as 40 5A; apply puts it together again. Larger
    // values wrap, so callers keep to 0..1023.
    return {uint8_t(0xE0 + ((fader - 1) & 0x0F)), uint8_t((value & 7) << 4), uint8_t((value >> 3) & 0x7F)};
}

Bytes vpotMessage(int vpot, int delta)
{
    const int steps = delta < 0 ? -delta : delta;
    // Size and direction are separate: the low six bits count the steps and bit 6 marks a negative
    // turn, so 3 becomes 03 and -3 becomes 43. A delta of 64 would be masked to no steps.
    return {0xB0, uint8_t(0x10 + ((vpot - 1) & 7)), uint8_t((steps & 0x3F) | (delta < 0 ? 0x40 : 0))};
}

Bytes buttonMessage(int note, bool down) { return {0x90, uint8_t(note & 0x7F), uint8_t(down ? 0x7F : 0x00)}; }

int buttonNote(const std::string& name)
{
    const auto& names = namedButtons();
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

std::string buttonName(int note)
{
    for (const auto& [name, n] : namedButtons())
        if (n == note)
            return name;
    return "";
}

SurfaceState::SurfaceState()
{
    faders.fill(-1);
    rings.fill(-1);
    leds.fill(Led::unknown);
    lcd.fill(std::string(kLcdWidth, ' '));
}

bool SurfaceState::apply(const uint8_t* data, size_t length)
{
    // E0 to E8 match the nine entries of faders; a higher status would index past the end.
    if (length == 3 && data[0] >= 0xE0 && data[0] <= 0xE8) {
        faders[data[0] - 0xE0] = (data[2] & 0x7F) * 8 + ((data[1] >> 4) & 7);
        return true;
    }
    if (length == 3 && data[0] == 0xB0 && data[1] == 0x07) {
        masterLevel = data[2] & 0x7F;
        return true;
    }
    if (length == 3 && data[0] == 0xB0 && data[1] >= kRingController && data[1] < kRingController + kChannels) {
        rings[data[1] - kRingController] = data[2] & 0x7F;
        return true;
    }
    if (length == 3 && data[0] == 0x90) {
        leds[data[1] & 0x7F] = data[2] == 0 ? Led::off : data[2] == 0x7F ? Led::on : Led::blinking;
        return true;
    }
    if (isLcdText(data, length)) {
        // The position runs on through both rows: 60 is row 1, column 4. Text beyond position 111
        // is dropped, and the loop stops short of the closing F7.
        size_t at = data[sizeof kLcdHeader];
        for (size_t i = sizeof kLcdHeader + 1; i + 1 < length && at < size_t(kLcdWidth * kLcdRows); ++i, ++at)
            lcd[at / kLcdWidth][at % kLcdWidth] = char(data[i]);
        return true;
    }
    return false;
}

std::string SurfaceState::cell(int x, int y) const
{
    if (x < 0 || x >= kChannels || y < 0 || y >= kLcdRows)
        return "";
    // Cells lie seven columns apart: cell 2 is columns 14 to 20.
    return lcd[size_t(y)].substr(size_t(x) * 7, 7);
}

std::string describe(const uint8_t* data, size_t length)
{
    SurfaceState probe;
    // Once apply has accepted the message its length fits its kind, so the data bytes below can be
    // read without more checks.
    if (!probe.apply(data, length))
        return hex(data, length);
    const uint8_t status = data[0];
    char line[128];
    if (status >= 0xE0 && status <= 0xE8) {
        const int fader = status - 0xE0 + 1;
        const int value = probe.faders[size_t(fader - 1)];
        if (fader == kMasterFader)
            std::snprintf(line, sizeof line, "master %d", value);
        else
            std::snprintf(line, sizeof line, "fader %d %d", fader, value);
    } else if (status == 0xB0 && data[1] == 0x07) {
        std::snprintf(line, sizeof line, "master-level %d", probe.masterLevel);
    } else if (status == 0xB0) {
        std::snprintf(line, sizeof line, "ring %d %d", data[1] - kRingController + 1, data[2]);
    } else if (status == 0x90) {
        const std::string name = buttonName(data[1]);
        std::snprintf(line, sizeof line, "led %s %s", name.empty() ? std::to_string(data[1]).c_str() : name.c_str(),
                      ledText(data[2]));
    } else {
        // Leaves out the header, the position and the closing F7, which is length - 8 characters.
        std::string text(reinterpret_cast<const char*>(data + sizeof kLcdHeader + 1), length - sizeof kLcdHeader - 2);
        // Control characters and bytes from 80 up become dots, whether char is signed or not, so
        // the output stays one line.
        for (char& c : text)
            if (c < 0x20 || c > 0x7E)
                c = '.';
        std::snprintf(line, sizeof line, "lcd %d \"%s\"", data[sizeof kLcdHeader], text.c_str());
    }
    return line;
}

} // namespace tw::surface
