#pragma once
// Numbers of the mixer's pictures that the strips and the panel copy from
// (picture resource id - 101).
constexpr int kChannelEven = 0; // also the unlit mute and solo buttons
constexpr int kLitMeter = 1;
constexpr int kFaderKnob = 2;
constexpr int kPanKnob = 3;
constexpr int kOutputEven = 4;
constexpr int kOverField = 5;
constexpr int kPeakMarker = 6;
constexpr int kUpperPanel = 7;
constexpr int kMuteButton = 8;
constexpr int kSoloButton = 9;
constexpr int kDisabledCover = 26; // also the fillers beside short rows
constexpr int kSelectedName = 28;
constexpr int kChannelOdd = 35;
constexpr int kOutputOdd = 36;
constexpr int kRecordName = 38;
constexpr int kSelectedRecordName = 39;
constexpr int kLowerPanel = 40;
constexpr int kBankValueField = 49;
