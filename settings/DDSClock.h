#pragma once
// The DDS tab: its controls, the frequency it sends to every 4830 card, and
// the settings kept as preferences.
#include "carbon/Carbon.h"
#include "settings/DDSFrequency.h"

extern DDSSettings gDDS;

// Shows the frequency in text 2007 and sends it (0 while the DDS is off) to
// every 4830 card.
void SetDDS();
// Sets the DDS pane's controls from gDDS.
void InitDDS(WindowRef window);
// Live action procedures of the coarse and fine faders.
void coarseSliderProc(ControlRef control, ControlPartCode part);
void fineSliderProc(ControlRef control, ControlPartCode part);

// A DDS command stores the value of its control in window in gDDS;
// false for any other command.
bool StoreDDSCommand(WindowRef window, OSType command);

// The seven settings from the preferences (missing: 0) and back.
void ReadDDSPreferences();
void WriteDDSPreferences();
