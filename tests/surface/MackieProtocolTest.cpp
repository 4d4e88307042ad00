/*
 * Checks the surface protocol in both directions. The first two tests compare encoded bytes and
 * button names with fixed values; the others feed raw messages to a fresh SurfaceState and read
 * back its faders, rings, LEDs and text. Each state test builds its own state, so the order of the
 * tests does not matter.
 */
#include "MackieProtocol.h"

#include <gtest/gtest.h>

namespace {

using tw::surface::Bytes;
using tw::surface::Led;
using tw::surface::SurfaceState;

TEST(SurfaceMessages, FadersVPotsAndButtons)
{
    // The expected bytes are the position times 16, split into 7-bit halves with the low one
    // first: 724 * 16 = 11584 = 90 * 128 + 64, hence 0x40, 0x5A. Strip 3 gives 0xE2 because strips
    // count from 1.
    EXPECT_EQ(tw::surface::faderMessage(3, 724), (Bytes{0xE2, 0x40, 0x5A}));
    EXPECT_EQ(tw::surface::faderMessage(9, 1023), (Bytes{0xE8, 0x70, 0x7F}));
    EXPECT_EQ(tw::surface::faderMessage(1, 0), (Bytes{0xE0, 0x00, 0x00}));
    // A negative turn sets bit 0x40 and keeps the magnitude below it, so -3 becomes 0x43, not a
    // two's complement value.
    EXPECT_EQ(tw::surface::vpotMessage(3, -3), (Bytes{0xB0, 0x12, 0x43}));
    EXPECT_EQ(tw::surface::vpotMessage(3, 5), (Bytes{0xB0, 0x12, 0x05}));
    EXPECT_EQ(tw::surface::buttonMessage(16, true), (Bytes{0x90, 0x10, 0x7F}));
    EXPECT_EQ(tw::surface::buttonMessage(47, false), (Bytes{0x90, 0x2F, 0x00}));
}

TEST(SurfaceMessages, ButtonNames)
{
    const std::pair<const char*, int> names[] = {{"rec1", 0},  {"solo8", 15},       {"mute1", 16},     {"select3", 26},
                                                 {"vpot8", 39}, {"bank-right", 47}, {"f3", 56},        {"instrument", 45},
                                                 {"stop", 93},  {"play", 94},       {"audio-instrument", 65}};
    for (const auto& [name, note] : names) {
        EXPECT_EQ(tw::surface::buttonNote(name), note) << name;
        EXPECT_EQ(tw::surface::buttonName(note), name) << note;
    }
    // A ninth strip must be refused: counting on from mute1 at 16 would give 24, two below select3
    // and so inside the select row.
    EXPECT_EQ(tw::surface::buttonNote("mute9"), -1);
    EXPECT_EQ(tw::surface::buttonName(127), "");
}

TEST(SurfaceState, TakesWhatTheMixerSends)
{
    SurfaceState state;
    const Bytes messages[] = {{0xE2, 0x40, 0x5A}, {0xE8, 0x70, 0x7F}, {0xB0, 0x07, 0x7F}, {0xB0, 0x32, 0x06},
                              {0x90, 0x10, 0x7F}, {0x90, 0x08, 0x01}, {0x90, 0x18, 0x00}};
    for (const Bytes& m : messages)
        EXPECT_TRUE(state.apply(m.data(), m.size()));
    EXPECT_EQ(state.faders[2], 724);
    EXPECT_EQ(state.faders[8], 1023);
    // Position 0 is a real fader position, so -1 marks a fader that has received nothing.
    EXPECT_EQ(state.faders[0], -1);
    EXPECT_EQ(state.masterLevel, 127);
    EXPECT_EQ(state.rings[2], 6);
    EXPECT_EQ(state.leds[16], Led::on);
    EXPECT_EQ(state.leds[8], Led::blinking);
    EXPECT_EQ(state.leds[24], Led::off);
    EXPECT_EQ(state.leds[25], Led::unknown);
}

TEST(SurfaceState, LcdCellsAndTheNumberDisplay)
{
    SurfaceState state;
    const Bytes cell2{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x0E, 'V', 'o', 'c', 'a', 'l', 's', ' ', 0xF7};
    // Offsets run through both 56-character rows: 0x69 is 105 = 56 + 7 * 7, the start of cell 7 in
    // row 1.
    const Bytes cell7row1{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x69, '-', '6', '.', '0', ' ', ' ', 0xF7};
    const Bytes number{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, '0', '1', '/', '0', '5', 0xF7};
    EXPECT_TRUE(state.apply(cell2.data(), cell2.size()));
    EXPECT_TRUE(state.apply(cell7row1.data(), cell7row1.size()));
    EXPECT_TRUE(state.apply(number.data(), number.size()));
    EXPECT_EQ(state.cell(2, 0), "Vocals ");
    EXPECT_EQ(state.cell(7, 1), "-6.0   "); // the last character is never written
    EXPECT_EQ(state.lcd[0].substr(50, 5), "01/05");
    EXPECT_EQ(tw::surface::describe(cell2.data(), cell2.size()), "lcd 14 \"Vocals \"");
}

TEST(SurfaceState, IgnoresWhatItDoesNotKnow)
{
    SurfaceState state;
    // The last two entries test the bounds: one ends before its offset byte, the other has offset
    // 127, past the 112 characters of the display.
    const Bytes other[] = {{0xF0, 0x7E, 0xF7}, {0xB0, 0x40, 0x01}, {0x80, 0x10, 0x00}, {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12},
                           {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x7F, 'x', 0xF7}};
    for (const Bytes& m : other)
        state.apply(m.data(), m.size());
    EXPECT_EQ(state.lcd[0], std::string(56, ' '));
    EXPECT_EQ(state.lcd[1], std::string(56, ' '));
    EXPECT_EQ(state.leds[16], Led::unknown);
    EXPECT_EQ(tw::surface::describe(other[0].data(), other[0].size()), "F0 7E F7");
}

} // namespace
