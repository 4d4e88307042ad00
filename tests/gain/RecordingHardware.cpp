// Stands in for the card access in the gain-path tests.
#include "tests/gain/RecordingHardware.h"

#include "mixer/core/CHardware.h"

namespace {
int gCardType = 1;
}

std::vector<HardwareCall>& recordedCalls()
{
    static std::vector<HardwareCall> calls;
    return calls;
}

void setRecordingCard(int cardType) { gCardType = cardType; }

CHardware::CHardware()
    : connection(0), failed(1), speedMode(0), reportedSpeedMode(0), cardType(1), statusHigh(0x30000000),
      lockCount(0), sentCache{}, gainMatrix{}, cardName{}
{
}

int CHardware::OpenDriver(int)
{
    failed = 0;
    cardType = gCardType;
    return 1;
}

void CHardware::DriverClose() {}

int CHardware::WriteVolume2k(int index, int value, int mode)
{
    recordedCalls().push_back({HardwareCall::Volume, index, value, mode});
    if (mode != 2)
        sentCache[index] = static_cast<unsigned>(value);
    return 1;
}

void CHardware::RecordOutput(int channel, int on) { recordedCalls().push_back({HardwareCall::Record, channel, on, 0}); }

// No link: the lock watch never re-sends.
int CHardware::BoxLocked() { return 0; }

// The block stays as it is, as after a read of a card that failed.
void CHardware::ReadLevelMeter(bool, bool, bool, PEAK_RMS_LEVEL*) {}

void CHardware::UpdateDS()
{
    if (!failed)
        speedMode = reportedSpeedMode;
}
