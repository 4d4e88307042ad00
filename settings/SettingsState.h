#pragma once
// The card table and application state of TVAX Settings: main thread only,
// filled when the cards are opened at start-up.
#include "carbon/Carbon.h"
#include "deviceif/notifier.h"
#include "iokit/IOKitLib.h"

constexpr int kMaxCards = 4;

extern SInt32 gNumDevs;                    // cards opened, 0..4
extern SInt32 gCard;                       // the card whose tab was shown last
extern io_connect_t dataPort[kMaxCards];   // one connection per card
extern SInt32 gDeviceType[kMaxCards];      // card type of each card
extern SInt32 gPCIRevision[kMaxCards];     // firmware revision of each card
extern UInt32 gRegisterValue[kMaxCards];   // settings word of each card
extern WindowRef gMainWindow;              // holds the tab control and every pane
extern SInt32 fDDS;                        // a 4830 card is present
extern SInt32 lastTabIndex;                // 1-based tab last switched to; 0 at start
extern SInt32 hide;                        // the main window is hidden
extern notifier* Notifier;                 // the device watch, once created

// Everything back to how a fresh launch finds it.
void ResetSettingsState();
