/*
 * Holds the card table and window state that the other settings code shares.
 */
#include "settings/SettingsState.h"

SInt32 gNumDevs;
SInt32 gCard;
io_connect_t dataPort[kMaxCards];
SInt32 gDeviceType[kMaxCards];
SInt32 gPCIRevision[kMaxCards];
UInt32 gRegisterValue[kMaxCards];
WindowRef gMainWindow;
SInt32 fDDS;
SInt32 lastTabIndex;
SInt32 hide = 1;
notifier* Notifier;

// Clears values only: it closes no connection and frees no window or notifier, so these must be
// gone before.
void ResetSettingsState()
{
    gNumDevs = 0;
    gCard = 0;
    for (int i = 0; i < kMaxCards; ++i) {
        dataPort[i] = 0;
        gDeviceType[i] = 0;
        gPCIRevision[i] = 0;
        gRegisterValue[i] = 0;
    }
    gMainWindow = nullptr;
    fDDS = 0;
    lastTabIndex = 0;
    hide = 1;
    Notifier = nullptr;
}
