#pragma once
// The settings word of a card: the bits each settings command writes, per
// card type, and the control values a word shows. No window is touched here.
#include "corefoundation/CFBase.h"

#include <cstdint>

// A four-character code as the controls send it.
constexpr OSType CommandCode(const char* text)
{
    return OSType(uint8_t(text[0])) << 24 | OSType(uint8_t(text[1])) << 16 | OSType(uint8_t(text[2])) << 8 |
           OSType(uint8_t(text[3]));
}

// The word of a card that has none stored.
constexpr uint32_t kDefaultSettingsWord = 0x01004000;
// Bit 24, which every card type but the 4830 always gets on the card.
constexpr uint32_t kPhonesBit = 0x01000000;

// The sync reference code (1..6) of a word; 0 when its three bits form none.
int SyncReferenceCode(uint32_t word);

// Applies a card command with its control's value to word. False when the
// card type does not handle the command; the word is then untouched.
bool ApplyCardCommand(int32_t cardType, OSType command, int32_t value, uint32_t* word);

// One control of a model pane and the value a word gives it.
struct ControlSetting {
    long id;
    int32_t value;
};
constexpr int kPaneControlCount = 14;

// The values of the fourteen settings controls, in the order they are set.
void ControlsFromWord(int32_t cardType, uint32_t word, ControlSetting settings[kPaneControlCount]);
