/*
 * Maps tabs to panes and switches between them. The tab number alone decides what is shown: cards
 * come first, then DDS if fDDS is set, then About. Choosing a card's tab also makes it the current
 * card in gCard, which the commands and pane ids then follow; the DDS and About tabs leave gCard
 * as it was.
 */
#include "settings/SettingsTabs.h"

#include "deviceif/StatusWords.h"
#include "settings/ControlAccess.h"
#include "settings/DDSClock.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsState.h"

#include <cstdio>

const SInt32 tabList[9] = {8, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008};
SInt32 gPaneID[kMaxTabs];
ControlRef tabControl;

bool RevisionAccepted(int32_t revision)
{
    // The gaps are 50-51, 100-105 and 150-151; anything below 14 is refused too.
    return (revision >= 14 && revision <= 49) || (revision >= 52 && revision <= 99) ||
           (revision >= 106 && revision <= 149) || revision >= 152;
}

SInt32 ModelPane(int32_t cardType)
{
    return cardType >= kLumaport && cardType <= k4830 ? 5001 + cardType : 5001 + kZef;
}

void TabTitle(int32_t cardType, const char* name, char title[64])
{
    switch (cardType) {
    case kLumaport: std::snprintf(title, 64, "Lumaport (%s)", name); break;
    case kQuadrabox: std::snprintf(title, 64, "Quadrabox (%s)", name); break;
    case k4810: std::snprintf(title, 64, "TVAX4810 (%s)", name); break;
    case k4830: std::snprintf(title, 64, "TVAX4830 (%s)", name); break;
    default: std::snprintf(title, 64, "Zef (%s)", name); break;
    }
}

void MySwitchItemOfTabControl(int currentTabIndex, ControlRef tabControl)
{
    lastTabIndex = currentTabIndex;
    SInt32 chosenPane = 0;
    // With two cards and fDDS set, tabs 1 and 2 are the cards, 3 is DDS and 4 is About.
    if (currentTabIndex == gNumDevs + (fDDS ? 2 : 1)) {
        chosenPane = kAboutPane;
    } else if (fDDS && currentTabIndex == gNumDevs + 1) {
        InitDDS(gMainWindow);
        chosenPane = kDDSPane;
    } else if (currentTabIndex >= 1 && currentTabIndex <= gNumDevs) {
        // Set before InitDialog, which finds the controls through gCard. The pane is refilled on
        // each switch because cards of one type share it.
        gCard = currentTabIndex - 1;
        InitDialog(gMainWindow, gRegisterValue[gCard]);
        chosenPane = gPaneID[currentTabIndex - 1];
    } else {
        return;
    }
    ControlRef chosen = nullptr;
    for (int i = 1; i <= tabList[0]; ++i) {
        ControlRef pane = GetControl(tabList[i], gMainWindow);
        if (!pane)
            continue;
        // The chosen pane is only remembered here and shown after the loop, once the others are
        // hidden, so two panes are not visible together.
        if (tabList[i] == chosenPane)
            chosen = pane;
        else
            SetControlVisibility(pane, false, true);
    }
    if (chosen)
        SetControlVisibility(chosen, true, true);
    Draw1Control(tabControl);
}

OSStatus MyTabEventHandler(EventHandlerCallRef, EventRef, void*)
{
    const SInt32 value = GetControl32BitValue(tabControl);
    // A hit on the tab already shown changes nothing and is left to other handlers.
    if (value == lastTabIndex)
        return eventNotHandledErr;
    MySwitchItemOfTabControl(value, tabControl);
    return noErr;
}
