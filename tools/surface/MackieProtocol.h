#pragma once
// The Mackie Control Universal messages a surface sends, and what it makes
// of the ones it gets: fader positions, V-Pot rings, button LEDs and the
// two-row LCD.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::surface {

using Bytes = std::vector<uint8_t>;

constexpr int kChannels = 8;
constexpr int kMasterFader = 9; // the fader after the eight channel faders
constexpr int kLcdWidth = 56;
constexpr int kLcdRows = 2;

// Fader 1..9 at value 0..1023 (pitch bend on channel 1..9).
Bytes faderMessage(int fader, int value);
// V-Pot 1..8 turned by delta steps, -63..63 (controller 16..23).
Bytes vpotMessage(int vpot, int delta);
// A button down (velocity 127) or up (velocity 0).
Bytes buttonMessage(int note, bool down);

// The name of a button ("mute1", "bank-right", "f3", ...) and its note;
// -1 and "" when there is none.
int buttonNote(const std::string& name);
std::string buttonName(int note);

enum class Led { unknown, off, on, blinking };

struct SurfaceState {
    SurfaceState();

    std::array<int, kMasterFader> faders; // 0..1023, -1 before the first
    int masterLevel = -1;                 // controller 7, 0..127
    std::array<int, kChannels> rings;     // 0..11, -1 before the first
    std::array<Led, 128> leds;
    std::array<std::string, kLcdRows> lcd; // kLcdWidth characters each

    // Takes one message the surface got; false when it means nothing to it.
    bool apply(const uint8_t* data, size_t length);
    // The text of a 7-character LCD cell 0..7 of row 0..1.
    std::string cell(int x, int y) const;
};

// One line for a message, as the surface understood it: "fader 3 724",
// "ring 2 6", "led mute1 on", "lcd 14 \"Vocals \"", or its bytes in hex.
std::string describe(const uint8_t* data, size_t length);

} // namespace tw::surface
