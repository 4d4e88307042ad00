#pragma once
// What the status words of a card say, as the texts of its model pane. The
// cells are fixed-width and padded with blanks, and are shown whole.
#include <cstdint>

extern const char FInfo0[4][8];   // lock state
extern const char FInfo1[12][10]; // sample rate
extern const char FInfo2[9][11];  // sync source
extern const char FInfo3[4][13];  // box link
extern const char FInfo4[3][7];   // clock mode

constexpr int kStatusTextCount = 13;

struct StatusText {
    long id;
    char text[20];
};

// The thirteen texts of a card of cardType, in the order they are drawn.
// timeCode is hours, minutes and seconds counted in seconds.
void StatusTexts(int32_t cardType, uint32_t status, uint32_t version, uint32_t control, uint32_t timeCode,
                 StatusText texts[kStatusTextCount]);
