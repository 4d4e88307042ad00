#pragma once
// TVAX Mixer's access to one card: its connection, the stored gain matrix and
// the cache of what was last written to each cross-point.
#include "deviceif/DriverInterface.h"

#include <cstdint>

int GetNumDevs();

class CHardware {
public:
    CHardware();

    int OpenDriver(int card);
    void DriverClose();
    int WriteVolume2k(int index, int value, int mode);
    void RecordOutput(int channel, int on);
    int WriteFifo(unsigned word);
    int BoxLocked();
    void ReadLevelMeter(bool inputs, bool playbacks, bool outputs, PEAK_RMS_LEVEL* block);
    void UpdateDS();

    uint32_t connection;
    int32_t failed;
    int32_t speedMode;
    int32_t reportedSpeedMode;
    int32_t cardType;
    uint32_t statusHigh;
    int32_t lockCount;
    uint32_t sentCache[kCrossPoints];
    int32_t gainMatrix[kCrossPoints];
    char cardName[kCardNameSize];
};
