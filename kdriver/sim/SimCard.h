#pragma once
// One simulated card: its registers, FIFO, DDS, gain state, surroundings,
// test signals, MIDI ports and injected faults. Not locked; the Simulation
// that owns it is.
#include "kdriver/sim/CardConfig.h"
#include "kdriver/sim/MeterModel.h"
#include "kdriver/sim/Surroundings.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tw::kdriver {

constexpr uint32_t kSettingsRegister = 16;
constexpr uint32_t kGainRegisterBase = 0x400;
constexpr uint32_t kRecordRegisterBase = 0x70;
constexpr uint32_t kRecordFifoBase = 0x7E0;
constexpr uint32_t kBoxConnectToggle = 0x05BB;
constexpr uint32_t kRegisterSpace = 0x10000;
constexpr int kMidiPorts = 2;
constexpr int kDefaultMidiTake = 64;

class SimCard {
public:
    explicit SimCard(const CardConfig& config);

    const CardConfig& config() const { return config_; }
    Surroundings& surroundings() { return around_; }
    const std::array<int32_t, kCrossPoints>& gains() const { return gains_; }
    bool recordOutput(int channel) const { return recordOutputs_[size_t(channel)]; }

    // Publication: a removed card has no service; its connections are void.
    bool present = true;
    uint32_t generation = 0;

    void writeRegister(uint32_t address, uint32_t value);
    uint32_t readRegister(uint32_t address) const;
    // A word the FIFO took.
    void takeFifoWord(uint32_t word);
    uint32_t ddsFrequency = 0;

    StatusWords statusWords() const;
    PEAK_RMS_LEVEL meterBlock();
    int speedMode() const { return speedModeOfRate(around_.rate); }

    void setSignal(size_t slot, const TestSignal& signal);
    const std::array<TestSignal, kChannels>& signals() const { return signals_; }

    // Faults: calls of a selector that fail next, FIFO words refused next.
    std::map<uint32_t, int> failures;
    int fifoFull = 0;
    // Consumes one pending failure of the selector.
    bool failNext(uint32_t selector);

    int midiTake = kDefaultMidiTake;
    std::array<std::vector<uint8_t>, kMidiPorts> midiSent;

private:
    void storePair(uint32_t pair, uint32_t value);
    void setGain(int crossPoint, int32_t gain);

    CardConfig config_;
    Surroundings around_;
    std::map<uint32_t, uint32_t> registers_;
    std::array<int32_t, kCrossPoints> gains_{};
    std::array<bool, 26> recordOutputs_{};
    std::array<TestSignal, kChannels> signals_{};
    // The model is deterministic: the block changes only with gains and signals.
    std::optional<PEAK_RMS_LEVEL> meters_;
};

} // namespace tw::kdriver
