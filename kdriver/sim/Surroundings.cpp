#include "kdriver/sim/Surroundings.h"

#include "deviceif/StatusWords.h"

namespace tw::kdriver {
namespace {

bool hasBox(int type) { return type == kLumaport || type == kQuadrabox || type == kZef; }

constexpr uint32_t kSettingsSlaveClock = 1u << 4;
constexpr uint32_t kSettingsSyncCode = 0x32000;

// The preferred sync reference of the settings word, by its code's order:
// ADAT1, ADAT2, ADAT3, SPDIF, word clock, ADAT sync.
std::optional<int> preferredReference(uint32_t settingsWord)
{
    switch (settingsWord & kSettingsSyncCode) {
    case 0x00000: return 0;
    case 0x10000: return 1;
    case 0x20000: return 2;
    case 0x30000: return 3;
    case 0x02000: return 4;
    case 0x12000: return 5;
    default: return std::nullopt;
    }
}

// The input that a reference listens to; ADAT sync rides on ADAT1.
DigitalInput inputOfReference(int reference)
{
    static const DigitalInput inputs[] = {kAdat1, kAdat2, kAdat3, kSpdif, kWordClock, kAdat1};
    return inputs[reference];
}

uint32_t rateFamily(uint32_t rate)
{
    const uint32_t base = rate > 96000 ? rate / 4 : rate > 48000 ? rate / 2 : rate;
    return base == 32000 ? 0 : base == 44100 ? 1 : 2;
}

// refRate codes cover single and double speed.
uint32_t refRateCode(uint32_t rate)
{
    const uint32_t family = rateFamily(rate);
    const uint32_t doubled = rate > 48000 ? 3 : 0;
    return (family + doubled + 1) << 5;
}

uint32_t spdifRateCode(uint32_t rate, int type, uint32_t& bit1)
{
    if (rate <= 96000)
        return (rateFamily(rate) + (rate > 48000 ? 3 : 0) + 1) << 22;
    if (type != k4830)
        return 0;
    // The 4830 carries its quad-speed rates with bit 1.
    switch (rate) {
    case 128000: return 7u << 22;
    case 176400: bit1 = 1u << 1; return 0;
    default: bit1 = 1u << 1; return 1u << 22;
    }
}

} // namespace

const char* digitalInputName(DigitalInput input)
{
    static const char* const names[] = {"adat1", "adat2", "adat3", "spdif", "wc", "tc"};
    return names[input];
}

std::optional<DigitalInput> digitalInputNamed(const std::string& name)
{
    for (int i = 0; i < kDigitalInputs; ++i)
        if (name == digitalInputName(DigitalInput(i)))
            return DigitalInput(i);
    return std::nullopt;
}

int speedModeOfRate(uint32_t rate) { return rate > 96000 ? kQuadSpeed : rate > 48000 ? kDoubleSpeed : kSingleSpeed; }

StatusWords computeStatusWords(int type, int revision, int model, uint32_t settingsWord,
                               const Surroundings& around)
{
    StatusWords words;
    words.version = uint32_t(uint16_t(int16_t(revision))) << 16 | uint32_t(model & 3) << 1;
    if (!around.linkUp) {
        words.status = StatusWord::linkDown;
        return words;
    }
    const auto& lock = around.lock;
    auto synced = [&](DigitalInput input) { return lock[input] && around.sync[input]; };
    uint32_t& status = words.status;
    if (lock[kAdat1])
        status |= StatusWord::adat1Lock;
    if (synced(kAdat1))
        status |= StatusWord::adat1Sync;
    // The 4830 has one ADAT input; it reuses bits 1 and 2 for rates.
    if (type != k4830) {
        if (lock[kAdat2])
            status |= StatusWord::adat2Lock;
        if (synced(kAdat2))
            status |= StatusWord::adat2Sync;
        if (lock[kAdat3])
            status |= StatusWord::adat3Lock;
        if (synced(kAdat3))
            status |= StatusWord::adat3Sync;
    }
    if (!lock[kSpdif]) {
        status |= StatusWord::spdifNoLock;
    } else {
        uint32_t bit1 = 0;
        status |= spdifRateCode(around.rate, type, bit1) | bit1;
        if (synced(kSpdif))
            status |= StatusWord::spdifSync;
    }
    if (lock[kTimeCode])
        status |= StatusWord::tcLock;
    if (synced(kTimeCode))
        status |= StatusWord::tcSync;
    if (hasBox(type) && !around.boxConnected)
        status |= StatusWord::boxDisconnected;
    if (type == k4830 && !around.upperInputsPresent)
        status |= StatusWord::boxDisconnected;
    if (type == k4830 && !around.upperOutputsPresent)
        status |= StatusWord::upperOutputsAbsent;

    if (lock[kWordClock])
        words.version |= VersionWord::wcLock;
    if (synced(kWordClock))
        words.version |= VersionWord::wcSync;

    // A slave card follows its preferred reference while that is locked, else
    // the first locked one; with none it runs on its own clock.
    std::optional<int> reference;
    if (settingsWord & kSettingsSlaveClock) {
        reference = preferredReference(settingsWord);
        if (!reference || !lock[inputOfReference(*reference)]) {
            reference.reset();
            for (int candidate = 0; candidate < 5 && !reference; ++candidate)
                if (lock[inputOfReference(candidate)])
                    reference = candidate;
        }
    }
    // Quad speed is the doubled rate doubled again.
    const uint32_t speed = around.rate > 96000   ? ControlWord::quadSpeed | ControlWord::doubleSpeed
                           : around.rate > 48000 ? ControlWord::doubleSpeed
                                                 : 0;
    words.control = (rateFamily(around.rate) + 1) << 6 | speed;
    if (!reference) {
        words.control |= ControlWord::clockMaster;
        words.version |= 0x600; // no sync reference
        return words;
    }
    words.version |= uint32_t(*reference) << 8;
    if (type == k4830 && around.rate > 96000 && inputOfReference(*reference) == kWordClock) {
        words.version |= (rateFamily(around.rate) + 1) << 5;
        status |= StatusWord::adat2Lock; // the reference runs at four times that rate
    } else {
        words.version |= refRateCode(around.rate > 96000 ? around.rate / 2 : around.rate);
    }
    // The multiplier follows the outside clock while a 4830 is slaved.
    if (type == k4830)
        words.control |= ControlWord::ddsMultiplierLock;
    return words;
}

} // namespace tw::kdriver
