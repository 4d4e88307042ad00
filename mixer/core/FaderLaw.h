#pragma once
// The one gain law of every fader, its inverse, the integer gain of a fader
// position with its 0 dB notch, and the texts of a strip's value field.

// Converts toward zero to a 32-bit integer; values beyond the range (only a
// corrupt mix file gets there) stop at its ends and NaN gives 0.
int Truncate(double value);

// Fraction 0..1 of the fader travel to a linear gain 0..2 (1.0 = 0 dB).
double Log2Lin(double p);
// The inverse of Log2Lin.
double Lin2Log(double g);

int ComputeNdb();
int ComputeM6db();
// The 0 dB position, on a whole pixel, and the first position at or above the
// law's exact 0 dB point (-6 dB on an output fader). Computed once; inline so
// that they are ready before any later static of a file that includes this.
inline const int ndb = ComputeNdb();
inline const int m6db = ComputeM6db();

constexpr int kFaderTop = 1096;
constexpr int kPanCentre = 112;
constexpr int kPanRight = 224;
constexpr int kUnityGain = 32768;
// Room the callers of PosToLog and PanToText give for the text.
constexpr int kValueTextSize = 32;

// Gain word of a fader position: 32768 = 0 dB, 65536 at the top.
int PosToInt(int position);
// Value-field text of a fader; kind 2 (output strip) reads 0 dB at the top.
void PosToLog(int position, char* text, short kind);
void PanToText(int pan, char* text);

// The strip numbers [first, end) of the row that strip belongs to.
void begin_end(int strip, int& first, int& end);
