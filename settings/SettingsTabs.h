#pragma once
// The tabs of the main window: one per card, then "DDS" with a 4830 card,
// then "About"; each shows a pane by id.
#include "carbon/Carbon.h"

#include <cstdint>

// Panes: 5001 + card type for the model panes, then DDS, About and Update.
constexpr SInt32 kDDSPane = 5006;
constexpr SInt32 kAboutPane = 5007;
constexpr SInt32 kUpdatePane = 5008;
extern const SInt32 tabList[9]; // the count 8, then every pane id

constexpr int kMaxTabs = 6;
extern SInt32 gPaneID[kMaxTabs]; // the pane of tab n in entry n - 1
extern ControlRef tabControl;

// Firmware revisions whose model pane works; any other gets the Update pane.
bool RevisionAccepted(int32_t revision);
// The model pane of a card type; types beyond the list are shown as a Zef.
SInt32 ModelPane(int32_t cardType);
// "Lumaport (%s)" and its kind, by card type, with the card's name.
void TabTitle(int32_t cardType, const char* name, char title[64]);

// Shows the pane of tab currentTabIndex (1-based) and fills it.
void MySwitchItemOfTabControl(int currentTabIndex, ControlRef tabControl);
// Control-hit events of the tab control.
OSStatus MyTabEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
