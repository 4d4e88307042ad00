/*
 * Turns register and FIFO writes into one gain matrix, however the card type addresses it, and
 * derives status words and meter readings from the card's state. Gain writes end in setGain, which
 * drops the cached meter block when a value really changes; setSignal drops it as well. Raw
 * register values are kept separately, for reading back and for the settings word of the status.
 */
#include "kdriver/sim/SimCard.h"

#include "deviceif/StatusWords.h"

namespace tw::kdriver {
namespace {

constexpr int kColumns4830 = 32;
constexpr int kRows4830 = 16;

// The card holds a gain as the 16 bits it was given.
int32_t heldGain(uint32_t bits) { return int32_t(bits & 0xFFFF); }

// The 4830's packed index (16 rows of 32 columns: inputs 0..15, playbacks
// 0..15) back to a cross-point; -1 when the register names none.
int crossPointOf4830(uint32_t packed)
{
    const int row = int(packed / kColumns4830);
    const int column = int(packed % kColumns4830);
    if (row >= kRows4830)
        return -1;
    // Playbacks start at channel 26, so columns from 16 up move by 10. Packed 50 is row 1, column
    // 18, hence cross-point 52 + 28 = 80.
    return row * 52 + (column < 16 ? column : column + 10);
}

} // namespace

SimCard::SimCard(const CardConfig& config) : config_(config)
{
    around_.linkUp = config.linkUp;
    around_.boxConnected = config.boxConnected;
    around_.rate = config.rate;
    around_.lock = config.lock;
    around_.sync = config.sync;
    signals_ = config.signals;
}

// One register carries two neighbouring gains, the even index in the low half: pair 3 sets indices
// 6 and 7.
void SimCard::storePair(uint32_t pair, uint32_t value)
{
    for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t index = pair * 2 + half;
        const int crossPoint = config_.type == k4830 ? crossPointOf4830(index) : int(index);
        if (crossPoint >= 0)
            setGain(crossPoint, heldGain(value >> (16 * half)));
    }
}

void SimCard::writeRegister(uint32_t address, uint32_t value)
{
    registers_[address] = value;
    // The 4810 has pairs for rows 0..25, the 4830 for its 16 x 32 packing.
    const uint32_t pairs = config_.type == k4810 ? 676 : config_.type == k4830 ? kRows4830 * kColumns4830 / 2 : 0;
    // For the 4810, 26 rows of 52 gains, two to a register, make 676. With 0 pairs the range is
    // empty and the value is just stored.
    if (address >= kGainRegisterBase && address < kGainRegisterBase + pairs)
        storePair(address - kGainRegisterBase, value);
    if (config_.type == k4830 && address >= kRecordRegisterBase && address < kRecordRegisterBase + 16)
        recordOutputs_[address - kRecordRegisterBase] = value != 0;
}

uint32_t SimCard::readRegister(uint32_t address) const
{
    const auto found = registers_.find(address);
    return found == registers_.end() ? 0 : found->second;
}

void SimCard::takeFifoWord(uint32_t word)
{
    // The high half selects the target and the low half is the value: 0x00348000 sets cross-point
    // 52 (row 1, channel 0) to 32768, unity.
    const uint32_t command = word >> 16;
    if (config_.type == k4810 || config_.type == k4830)
        return; // no box, nothing listens
    if (command < uint32_t(kCrossPoints))
        setGain(int(command), heldGain(word));
    else if (command >= kRecordFifoBase && command < kRecordFifoBase + 26)
        recordOutputs_[command - kRecordFifoBase] = (word & 0xFFFF) != 0;
    else if (command == kBoxConnectToggle)
        around_.boxConnected = !around_.boxConnected;
}

StatusWords SimCard::statusWords() const
{
    return computeStatusWords(config_.type, config_.revision, config_.model, readRegister(kSettingsRegister), around_);
}

PEAK_RMS_LEVEL SimCard::meterBlock()
{
    // The rate changes no sample of the model, so it does not invalidate the cache; only the speed
    // mode word is renewed below.
    if (!meters_)
        meters_ = computeMeterBlock(signals_, gains_, speedMode(), config_.type);
    PEAK_RMS_LEVEL block = *meters_;
    block.speedMode = meterStored(uint32_t(speedMode())); // the rate may have moved since
    return block;
}

void SimCard::setGain(int crossPoint, int32_t gain)
{
    if (gains_[size_t(crossPoint)] != gain)
        meters_.reset();
    gains_[size_t(crossPoint)] = gain;
}

void SimCard::setSignal(size_t slot, const TestSignal& signal)
{
    signals_[slot] = signal;
    meters_.reset();
}

bool SimCard::failNext(uint32_t selector)
{
    // A count of 2 fails two calls, and the second one removes the entry.
    const auto found = failures.find(selector);
    if (found == failures.end() || found->second <= 0)
        return false;
    if (--found->second == 0)
        failures.erase(found);
    return true;
}

} // namespace tw::kdriver
