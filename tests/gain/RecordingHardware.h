#pragma once
// The card access as the gain-path tests see it: every gain and record-output
// write is recorded instead of reaching a driver.
#include <vector>

struct HardwareCall {
    enum Kind { Volume, Record } kind;
    int index; // cross-point, or output channel for Record
    int value;
    int mode;
    bool operator==(const HardwareCall&) const = default;
};

std::vector<HardwareCall>& recordedCalls();
// OpenDriver's result and the card's type after it.
void setRecordingCard(int cardType);
