/*
 * Decodes the driver's status, version and control words by masks and table lookups, keeping no
 * state between calls. The card type matters to the link and SPDIF rules, because the same status
 * bits mean different things on different cards.
 */
#include "deviceif/StatusWords.h"

namespace {
// The spdifRate and refRate fields share one code list; 0 and 7 name no rate.
constexpr uint32_t kCodeRates[8] = {0, 32000, 44100, 48000, 64000, 88200, 96000, 0};
}

int32_t revision(uint32_t version) { return int16_t(uint16_t(version >> 16)); }

DeviceType deviceTypeFromVersion(uint32_t version)
{
    // The revision decides first: 150 and up is a 4830, 100 to 149 a 4810. The model bits count
    // only below that, and modelZef wins if both are set.
    const int32_t rev = revision(version);
    if (rev > 149)
        return k4830;
    if (rev > 99)
        return k4810;
    if (version & VersionWord::modelZef)
        return kZef;
    if (version & VersionWord::modelQuadrabox)
        return kQuadrabox;
    return kLumaport;
}

bool isBoxCard(int32_t type) { return type == kLumaport || type == kQuadrabox || type == kZef; }

bool isSelfContainedCard(int32_t type) { return type == k4810 || type == k4830; }

bool boxLinked(uint32_t status, int32_t type)
{
    if (status & StatusWord::linkDown)
        return false;
    return isSelfContainedCard(type) || !(status & StatusWord::boxDisconnected);
}

uint32_t spdifRateCode(uint32_t status) { return (status & StatusWord::spdifRate) >> 22; }

uint32_t spdifRateHz(uint32_t status, int32_t type)
{
    if (status & StatusWord::spdifNoLock)
        return 0;
    const uint32_t code = spdifRateCode(status);
    // On a 4830 the adat3Lock bit changes what three codes mean: code 1 is 192000 with it and
    // 32000 without. Code 7 with the bit set falls through to the table and gives 0.
    if (type == k4830) {
        const bool quadBit = status & StatusWord::adat3Lock;
        if (code == 1 && quadBit)
            return 192000;
        if (code == 0 && quadBit)
            return 176400;
        if (code == 7 && !quadBit)
            return 128000;
    }
    return kCodeRates[code];
}

uint32_t refRateHz(uint32_t version)
{
    return kCodeRates[(version & VersionWord::refRate) >> 5];
}

uint32_t internalRateHz(uint32_t control)
{
    // The whole masked value must match: 0x80 is 44100, 0x180 with the double-speed bit 88200, and
    // quadSpeed without doubleSpeed gives 0.
    switch (control & ControlWord::internalRate) {
    case 0x40: return 32000;
    case 0x80: return 44100;
    case 0xC0: return 48000;
    case 0x140: return 64000;
    case 0x180: return 88200;
    case 0x1C0: return 96000;
    case 0x80000140: return 128000;
    case 0x80000180: return 176400;
    case 0x800001C0: return 192000;
    default: return 0;
    }
}
