// The card types' names of buses, outputs and inputs, and the interface
// groups that the matrix grid marks. Rows are filled out with blanks.
#include "mixer/core/MixerWindow.h"

#include "deviceif/StatusWords.h"

namespace {

// Buses are output pairs, so 14 rows match 28 outputs: bus 12 covers outputs 24 and 25 of the
// per-output tables. The 27 input rows are 26 inputs and a last one for none.
constexpr int kBusRows = 14;
constexpr int kOutputRows = 28;
constexpr int kInputRows = 27;

// Seven chars hold six visible ones and the terminator. A longer name does not compile, and a
// shorter one breaks the common width.
const char BusText[kBusRows][7] = {"A1 1+2", "A1 3+4", "A1 5+6", "A1 7+8", "A2 1+2", "A2 3+4", "A2 5+6",
                                   "A2 7+8", "A3 1+2", "A3 3+4", "A3 5+6", "A3 7+8", "SPDIF ", "Phones"};
// Analog 5 to 8 are named twice because their strips move: at single speed they are strips 4 to 7,
// at higher speeds 8 to 11, where visible drops 4 to 7. Buses 4 and 5 serve the second case.
const char BusText_qb[kBusRows][7] = {"AN 1+2", "AN 3+4", "AN 5+6", "AN 7+8", "AN 5+6", "AN 7+8", "      ",
                                      "      ", "A 1+2 ", "A 3+4 ", "A 5+6 ", "A 7+8 ", "SPDIF ", "Phones"};
// This card packs its outputs into strips 0 to 15, so SPDIF is bus 4 here rather than 12.
const char BusText_48[kBusRows][7] = {"A 1+2 ", "A 3+4 ", "A 5+6 ", "A 7+8 ", "SPDIF ", "AN 1+2", "AN 3+4",
                                      "AN 5+6", "NONE  ", "      ", "      ", "      ", "      ", "      "};
// Phones stands at bus 2 for single speed (strips 4 and 5) and at bus 4 for higher speeds (strips
// 8 and 9), matching the output row of visible.
const char BusText_zef[kBusRows][7] = {"AN 1+2", "AN 3+4", "Phones", "      ", "Phones", "      ", "      ",
                                       "      ", "      ", "      ", "      ", "      ", "      ", "      "};

const char BusText2[kOutputRows][5] = {"A1 1", "A1 2", "A1 3", "A1 4", "A1 5", "A1 6", "A1 7", "A1 8", "A2 1", "A2 2",
                                       "A2 3", "A2 4", "A2 5", "A2 6", "A2 7", "A2 8", "A3 1", "A3 2", "A3 3", "A3 4",
                                       "A3 5", "A3 6", "A3 7", "A3 8", "SP.L", "SP.R", "PH.L", "PH.R"};
const char BusText2_qb[kOutputRows][5] = {"AN 1", "AN 2", "AN 3", "AN 4", "AN 5", "AN 6", "AN 7",
                                          "AN 8", "AN 5", "AN 6", "AN 7", "AN 8", "    ", "    ",
                                          "    ", "    ", "A 1 ", "A 2 ", "A 3 ", "A 4 ", "A 5 ",
                                          "A 6 ", "A 7 ", "A 8 ", "SP.L", "SP.R", "PH.L", "PH.R"};
const char BusText2_48[kOutputRows][5] = {"A 1 ", "A 2 ", "A 3 ", "A 4 ", "A 5 ", "A 6 ", "A 7 ",
                                          "A 8 ", "SP.L", "SP.R", "AN 1", "AN 2", "AN 3", "AN 4",
                                          "AN 5", "AN 6", "    ", "    ", "    ", "    ", "    ",
                                          "    ", "    ", "    ", "    ", "    ", "    ", "    "};
const char BusText2_zef[kOutputRows][5] = {"AN 1", "AN 2", "AN 3", "AN 4", "PH.L", "PH.R", "    ",
                                           "    ", "PH.L", "PH.R", "    ", "    ", "    ", "    ",
                                           "    ", "    ", "    ", "    ", "    ", "    ", "    ",
                                           "    ", "    ", "    ", "    ", "    ", "    ", "    "};

// Row 26, one past the last input strip, reads NONE in each of the four input tables; the blank
// rows before it hold it at that index.
const char TalkbackInputSelect[kInputRows][12] = {
    "ADAT1 1    ", "ADAT1 2    ", "ADAT1 3    ", "ADAT1 4    ", "ADAT1 5    ", "ADAT1 6    ", "ADAT1 7    ",
    "ADAT1 8    ", "ADAT2 1    ", "ADAT2 2    ", "ADAT2 3    ", "ADAT2 4    ", "ADAT2 5    ", "ADAT2 6    ",
    "ADAT2 7    ", "ADAT2 8    ", "ADAT3 1    ", "ADAT3 2    ", "ADAT3 3    ", "ADAT3 4    ", "ADAT3 5    ",
    "ADAT3 6    ", "ADAT3 7    ", "ADAT3 8    ", "SPDIF Left ", "SPDIF Right", "NONE       "};
const char TalkbackInputSelect_qb[kInputRows][12] = {
    "Analog 1   ", "Analog 2   ", "Analog 3   ", "Analog 4   ", "Analog 5   ", "Analog 6   ", "Analog 7   ",
    "Analog 8   ", "Analog 5   ", "Analog 6   ", "Analog 7   ", "Analog 8   ", "           ", "           ",
    "           ", "           ", "ADAT 1     ", "ADAT 2     ", "ADAT 3     ", "ADAT 4     ", "ADAT 5     ",
    "ADAT 6     ", "ADAT 7     ", "ADAT 8     ", "SPDIF Left ", "SPDIF Right", "NONE       "};
const char TalkbackInputSelect_48[kInputRows][12] = {
    "ADAT 1     ", "ADAT 2     ", "ADAT 3     ", "ADAT 4     ", "ADAT 5     ", "ADAT 6     ", "ADAT 7     ",
    "ADAT 8     ", "SPDIF Left ", "SPDIF Right", "Analog 1   ", "Analog 2   ", "Analog 3   ", "Analog 4   ",
    "Analog 5   ", "Analog 6   ", "           ", "           ", "           ", "           ", "           ",
    "           ", "           ", "           ", "           ", "           ", "NONE       "};
// The microphone is strip 4 at single speed and strip 8 above it, as in the input row of visible.
const char TalkbackInputSelect_zef[kInputRows][12] = {
    "Analog 1   ", "Analog 2   ", "Analog 3   ", "Analog 4   ", "Microphone ", "           ", "           ",
    "           ", "Microphone ", "           ", "           ", "           ", "           ", "           ",
    "           ", "           ", "           ", "           ", "           ", "           ", "           ",
    "           ", "           ", "           ", "           ", "           ", "NONE       "};

// A 1 opens a group. Entries count the strips that exist, not strip numbers; here the 28 outputs
// are all present and split at 0, 8, 16, 24 and 26.
const int32_t lumaport_raster[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
// Double speed leaves 16 outputs, strips 0-3, 8-11, 16-19 and 24-27, which close up to positions 0
// to 15 with groups at 0, 4, 8, 12 and 14.
const int32_t lumaport_ds_raster[28] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t quadrabox_raster[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t quadrabox_ds_raster[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t tvax4830_raster[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t tvax4830_ds_raster[28] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Strips 8 to 15 remain, so SPDIF moves to position 0 and analog begins at 2.
const int32_t tvax4830_qs_raster[28] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t zef_raster[28] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Row of a table, row 0 past its end.
template <int Rows, int Width>
const char* row(const char (&table)[Rows][Width], int n)
{
    return table[(n < 0 || n >= Rows) ? 0 : n];
}

// One Rows and Width pair is deduced for the four tables, so a table of another size fails to
// compile. Types without a case of their own, the 4810 among them, use the plain table.
template <int Rows, int Width>
const char* byType(int type, const char (&plain)[Rows][Width], const char (&qb)[Rows][Width],
                   const char (&tvax48)[Rows][Width], const char (&zef)[Rows][Width], int n)
{
    switch (type) {
    case kQuadrabox: return row(qb, n);
    case k4830: return row(tvax48, n);
    case kZef: return row(zef, n);
    default: return row(plain, n);
    }
}

} // namespace

// The pointer is to constant static text: it stays valid, needs no release and carries the padding
// blanks.
const char* MixerWindow::GetBusText(int bus)
{
    return byType(hardware.cardType, BusText, BusText_qb, BusText_48, BusText_zef, bus);
}

const char* MixerWindow::GetBusText2(int output)
{
    return byType(hardware.cardType, BusText2, BusText2_qb, BusText2_48, BusText2_zef, output);
}

const char* MixerWindow::GetInputText(int input)
{
    return byType(hardware.cardType, TalkbackInputSelect, TalkbackInputSelect_qb, TalkbackInputSelect_48,
                  TalkbackInputSelect_zef, input);
}

// Hands out 28 entries that the tables own. The Zef has six outputs at single and higher speeds
// alike, so one raster serves it.
const int32_t* MixerWindow::GetRaster()
{
    const int speed = hardware.speedMode;
    switch (hardware.cardType) {
    case kQuadrabox: return speed == 1 ? quadrabox_ds_raster : quadrabox_raster;
    case k4830: return speed == 1 ? tvax4830_ds_raster : speed == 2 ? tvax4830_qs_raster : tvax4830_raster;
    case kZef: return zef_raster;
    default: return speed == 1 ? lumaport_ds_raster : lumaport_raster;
    }
}
