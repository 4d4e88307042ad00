/*
 * Keeps the DDS pane, the preferences and the 4830 cards in step with gDDS. kFields ties each
 * member of gDDS to its command, control and preference key, and loading, saving, filling the pane
 * and storing a command all loop over it. Storing a value sends nothing by itself: SetDDS has to
 * follow the change to work out, show and send the new frequency.
 */
#include "settings/DDSClock.h"

#include "deviceif/DriverInterface.h"
#include "deviceif/StatusWords.h"
#include "settings/ControlAccess.h"
#include "settings/SettingsPreferences.h"
#include "settings/SettingsState.h"
#include "settings/SettingsWord.h"

#include <cstdio>

DDSSettings gDDS;

namespace {

constexpr long kFrequencyText = 2007;

// Each setting's command, control and key, in the order of the preferences.
struct DDSField {
    OSType command;
    long control;
    int32_t DDSSettings::*field;
    const char* key;
};
constexpr DDSField kFields[7] = {
    {CommandCode("DDSA"), 2000, &DDSSettings::Active, "DDS"},
    {CommandCode("Freq"), 2001, &DDSSettings::Frequency, "Frequency Select"},
    {CommandCode("Mult"), 2002, &DDSSettings::Multiplier, "Multiplier"},
    {CommandCode("Coar"), 2003, &DDSSettings::Coarse, "Coarse Fader"},
    {CommandCode("ACoa"), 2005, &DDSSettings::CoarseActive, "Coarse Active"},
    {CommandCode("Fine"), 2004, &DDSSettings::Fine, "Fine Fader"},
    {CommandCode("AFin"), 2006, &DDSSettings::FineActive, "Fine Active"},
};

} // namespace

void SetDDS()
{
    uint32_t freq = DDSFrequency(gDDS);
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(freq));
    SetText(gMainWindow, kFrequencyText, text);
    // Comes after SetText, so the text still shows the computed frequency while the clock is off
    // and only the cards get 0.
    if (gDDS.Active == 0)
        freq = 0;
    for (int i = 0; i < gNumDevs; ++i) {
        if (gDeviceType[i] != k4830)
            continue;
        const uint64_t input = freq;
        uint32_t outputCount = 0;
        IOConnectCallScalarMethod(dataPort[i], kSelWriteDDSFrequency, &input, 1, nullptr, &outputCount);
    }
}

void InitDDS(WindowRef window)
{
    // These ids are 2000 and above, so SetValue takes them unchanged, whichever card is current.
    for (const DDSField& f : kFields)
        SetValue(window, f.control, gDDS.*f.field);
}

void coarseSliderProc(ControlRef, ControlPartCode)
{
    gDDS.Coarse = GetValue(gMainWindow, 2003);
    SetDDS();
}

void fineSliderProc(ControlRef, ControlPartCode)
{
    gDDS.Fine = GetValue(gMainWindow, 2004);
    SetDDS();
}

bool StoreDDSCommand(WindowRef window, OSType command)
{
    // The new value is read from the control, not from the event. On false gDDS is untouched, and
    // the caller can try the command on the card's settings word.
    for (const DDSField& f : kFields)
        if (f.command == command) {
            gDDS.*f.field = GetValue(window, f.control);
            return true;
        }
    return false;
}

void ReadDDSPreferences()
{
    for (const DDSField& f : kFields) {
        CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, f.key, kCFStringEncodingASCII);
        const int value = GetPreferences(key);
        gDDS.*f.field = value == -1 ? 0 : value;
        CFRelease(key);
    }
}

void WriteDDSPreferences()
{
    for (const DDSField& f : kFields) {
        CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, f.key, kCFStringEncodingASCII);
        SetPreferences(key, gDDS.*f.field);
        CFRelease(key);
    }
}
