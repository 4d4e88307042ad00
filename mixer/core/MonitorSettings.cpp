/*
 * Zeroes the block before setting single fields, so the gains, dims and reserved words reach a mix
 * file as zeros.
 */
#include "mixer/core/MonitorSettings.h"

#include "mixer/core/FaderLaw.h"

#include <cstring>

void SetMonitorDefaults(MONITOR_SETTINGS& monitor)
{
    std::memset(&monitor, 0, sizeof monitor);
    monitor.talkbackInput = kNoMonitorInput;
    monitor.listenbackInput = kNoMonitorInput;
    monitor.talkbackLevel = ndb;
    monitor.listenbackLevel = ndb;
    monitor.bankOffset = 0;
}
