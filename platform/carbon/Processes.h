#pragma once
// The application's own process: hidden at launch, shown by the system.
#include "carbon/CarbonTypes.h"

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};

enum : UInt32 { kCurrentProcess = 2 };

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// Hiding hides every visible window of the application; showing brings them
// back and sends the application-shown event ('appl' 108).
OSErr ShowHideProcess(const ProcessSerialNumber* psn, Boolean visible);
