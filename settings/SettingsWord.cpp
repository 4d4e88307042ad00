/*
 * Translates between control values and the bits of a card's 32-bit settings word.
 * ApplyCardCommand edits the bits of one setting and leaves the rest alone; ControlsFromWord goes
 * the other way and gives a value for each control of the pane. Both use the same masks and item
 * tables, so a change to one direction has to be matched in the other. Menu items count from 1,
 * and the Zef has its own layout for some fields.
 */
#include "settings/SettingsWord.h"

#include "deviceif/StatusWords.h"

namespace {

// Bits 13, 16 and 17; they are not adjacent, so the codes go through a table instead of a shift.
constexpr uint32_t kSyncReferenceMask = 0x32000;
// Bits of sync reference codes 1..6; index 0 is unused.
constexpr uint32_t kSyncReferenceBits[7] = {0, 0, 0x10000, 0x20000, 0x30000, 0x2000, 0x12000};

constexpr uint32_t bit(int n) { return 1u << n; }

void setBit(uint32_t* word, uint32_t mask, bool on)
{
    if (on)
        *word |= mask;
    else
        *word &= ~mask;
}

// A field command: clear the field, then set the chosen item's bits; an item
// beyond the list leaves the field clear.
template <int N>
void setField(uint32_t* word, uint32_t mask, int32_t item, const uint32_t (&itemBits)[N])
{
    *word &= ~mask;
    // Item 3 of kSpdifInItems sets 0x8000 after 0xC000 has been cleared.
    if (item >= 1 && item <= N)
        *word |= itemBits[item - 1];
}

// The value a field shows: the item whose bits it holds, 0 for none.
template <int N>
int32_t itemOfField(uint32_t word, uint32_t mask, const uint32_t (&itemBits)[N])
{
    // A bit pattern missing from the list gives 0: with kInputLevelItems, 0x04000000 alone matches
    // no item.
    for (int i = 0; i < N; ++i)
        if ((word & mask) == itemBits[i])
            return i + 1;
    return 0;
}

void setSyncReference(uint32_t* word, int code)
{
    *word &= ~kSyncReferenceMask;
    // Code 1 has no bits set, so a code outside 1..6, which leaves the field clear, reads back as
    // code 1.
    if (code >= 1 && code <= 6)
        *word |= kSyncReferenceBits[code];
}

// 'PrSy' items 1..6 give these codes; later items are taken as the code.
int syncCodeOfItem(int32_t cardType, int32_t item)
{
    static constexpr int kLumaportCodes[6] = {5, 1, 2, 3, 4, 6};
    static constexpr int kQuadraboxCodes[6] = {5, 1, 4, 6, 5, 6};
    static constexpr int k4810Codes[6] = {1, 2, 3, 4, 5, 6};
    const int* codes = cardType == kLumaport                        ? kLumaportCodes
                       : cardType == kQuadrabox || cardType == k4830 ? kQuadraboxCodes
                                                                     : k4810Codes;
    // An item above 6 comes back unchanged, and setSyncReference then leaves the field clear.
    return item >= 1 && item <= 6 ? codes[item - 1] : item;
}

int32_t syncItemOfCode(int32_t cardType, int code)
{
    // Items for codes 0..6.
    static constexpr int32_t kLumaportItems[7] = {0, 2, 3, 4, 5, 1, 6};
    // Codes 2 and 3 have no item of their own here and show as item 2, like code 1. Items 5 and 6
    // give codes 5 and 6, which show as items 1 and 4.
    static constexpr int32_t kQuadraboxItems[7] = {0, 2, 2, 2, 3, 1, 4};
    static constexpr int32_t k4810Items[7] = {0, 1, 2, 3, 4, 5, 6};
    // The inverse of kCodes in applyZefCommand: item 3 gives code 5, and code 5 shows as item 3.
    // Code 6 has no item.
    static constexpr int32_t kZefItems[7] = {0, 2, 5, 1, 4, 3, 0};
    switch (cardType) {
    case kQuadrabox:
    case k4830: return kQuadraboxItems[code];
    case k4810: return k4810Items[code];
    case kZef: return kZefItems[code];
    default: return kLumaportItems[code];
    }
}

constexpr uint32_t kSpdifInMask = 0xC000;
constexpr uint32_t kSpdifInItems[4] = {0, 0x4000, 0x8000, 0xC000};
// Bits 9, 11 and 14. On the other types bits 9 and 11 are the 'Prof' and 'NoAu' checkboxes,
// commands the Zef does not take.
constexpr uint32_t kZefSpdifInMask = 0x4A00;
constexpr uint32_t kZefSpdifInItems[5] = {0x800, 0, 0x4000, 0xA00, 0x200};
constexpr uint32_t kInputLevelMask = 0x06000000;
constexpr uint32_t kInputLevelItems[3] = {0, 0x02000000, 0x06000000};
constexpr uint32_t kOutputLevelMask = 0x18000000;
// The order runs from both bits set to none, so a clear field shows as item 3, not item 1.
constexpr uint32_t kOutputLevelItems[3] = {0x18000000, 0x08000000, 0};
constexpr uint32_t kPhonesMask = 0x60000000;
constexpr uint32_t kPhonesItems[3] = {0x60000000, 0x20000000, 0};

bool applyZefCommand(OSType command, int32_t value, uint32_t* word)
{
    switch (command) {
    case CommandCode("SpIn"): setField(word, kZefSpdifInMask, value, kZefSpdifInItems); return true;
    case CommandCode("PrSy"): {
        static constexpr int kCodes[5] = {3, 1, 5, 4, 2};
        setSyncReference(word, value >= 1 && value <= 5 ? kCodes[value - 1] : 0);
        return true;
    }
    // Inverted against the other types: on a Zef the unchecked box sets bit 12.
    case CommandCode("OpOu"): setBit(word, bit(12), value == 0); return true;
    default: return false;
    }
}

// The checkboxes of card types 0-3 that set their bit when checked.
bool checkboxBit(OSType command, uint32_t* mask)
{
    switch (command) {
    case CommandCode("OpOu"): *mask = bit(12); return true;
    case CommandCode("Prof"): *mask = bit(9); return true;
    case CommandCode("Emph"): *mask = bit(10); return true;
    case CommandCode("NoAu"): *mask = bit(11); return true;
    case CommandCode("KRT1"): *mask = bit(18); return true;
    case CommandCode("Disc"): *mask = bit(0); return true;
    case CommandCode("BrCa"): *mask = bit(20); return true;
    default: return false;
    }
}

} // namespace

int SyncReferenceCode(uint32_t word)
{
    // Of the eight patterns of the mask, 0x22000 and 0x32000 belong to no code and give 0.
    for (int code = 1; code <= 6; ++code)
        if ((word & kSyncReferenceMask) == kSyncReferenceBits[code])
            return code;
    return 0;
}

// True means the command belongs to this card type, even if the value was out of range or the word
// did not change. On false the word is untouched.
bool ApplyCardCommand(int32_t cardType, OSType command, int32_t value, uint32_t* word)
{
    if (cardType == kZef)
        return applyZefCommand(command, value, word);
    uint32_t mask = 0;
    if (checkboxBit(command, &mask)) {
        setBit(word, mask, value != 0);
        return true;
    }
    switch (command) {
    case CommandCode("SpIn"): setField(word, kSpdifInMask, value, kSpdifInItems); return true;
    // Item 2 sets the bit; any other value clears it.
    case CommandCode("ClMo"): setBit(word, bit(4), value == 2); return true;
    case CommandCode("PrSy"): setSyncReference(word, syncCodeOfItem(cardType, value)); return true;
    // Inverted: the unchecked box sets bit 21.
    case CommandCode("Sing"): setBit(word, bit(21), value == 0); return true;
    case CommandCode("InLe"): setField(word, kInputLevelMask, value, kInputLevelItems); return true;
    case CommandCode("OuLe"): setField(word, kOutputLevelMask, value, kOutputLevelItems); return true;
    case CommandCode("Phon"):
        *word &= ~kPhonesMask;
        // Item 3 needs no bits of the field, so only items 1 and 2 add any.
        if (value == 1 || value == 2)
            *word |= kPhonesItems[value - 1];
        // Item 4 is told apart from item 3 by this bit alone. Item 2 on an empty word leaves
        // 0x20000000 plus kPhonesBit, and ControlsFromWord reads that back as 2.
        setBit(word, kPhonesBit, value != 4);
        return true;
    default: return false;
    }
}

// Fills fourteen entries for each card type, and kPaneControlCount must match that number. A pane
// without one of these controls is no problem, since SetValue passes over ids it does not find.
void ControlsFromWord(int32_t cardType, uint32_t word, ControlSetting settings[kPaneControlCount])
{
    const bool zef = cardType == kZef;
    const auto on = [word](int n) { return int32_t((word >> n) & 1); };
    int n = 0;
    settings[n++] = {100, zef ? itemOfField(word, kZefSpdifInMask, kZefSpdifInItems)
                              : itemOfField(word, kSpdifInMask, kSpdifInItems)};
    settings[n++] = {101, on(4) ? 2 : 1};
    settings[n++] = {102, syncItemOfCode(cardType, SyncReferenceCode(word))};
    // Undoes the inversion of 'OpOu' on a Zef: bit 12 set shows an unchecked box there and a
    // checked one elsewhere.
    settings[n++] = {103, zef ? 1 - on(12) : on(12)};
    settings[n++] = {104, on(9)};
    settings[n++] = {105, on(10)};
    settings[n++] = {106, on(11)};
    settings[n++] = {107, on(18)};
    settings[n++] = {123, on(0)};
    settings[n++] = {108, 1 - on(21)};
    settings[n++] = {130, on(20)};
    settings[n++] = {131, itemOfField(word, kInputLevelMask, kInputLevelItems)};
    settings[n++] = {132, itemOfField(word, kOutputLevelMask, kOutputLevelItems)};
    // kPhonesBit is tested first, because with it clear the field's own bits would show as items 1
    // to 3.
    settings[n++] = {133, (word & kPhonesBit) ? itemOfField(word, kPhonesMask, kPhonesItems) : 4};
}
