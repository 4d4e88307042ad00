/*
 * Turns control commands of the main window into a changed settings word and writes that word to
 * the card. A command is first offered to the DDS settings, then to ApplyCardCommand with the
 * value of its control. gRegisterValue holds the current word: commands edit it, SetFormat sends
 * it, and it is what gets saved at quit.
 */
#include "settings/SettingsCommands.h"

#include "deviceif/DriverInterface.h"
#include "deviceif/StatusWords.h"
#include "settings/ControlAccess.h"
#include "settings/DDSClock.h"
#include "settings/SettingsState.h"
#include "settings/SettingsWord.h"

namespace {

constexpr uint64_t kSettingsRegister = 16;

// The control whose change sends each card command.
long controlOfCommand(OSType command)
{
    switch (command) {
    case CommandCode("SpIn"): return 100;
    case CommandCode("ClMo"): return 101;
    case CommandCode("PrSy"): return 102;
    case CommandCode("OpOu"): return 103;
    case CommandCode("Prof"): return 104;
    case CommandCode("Emph"): return 105;
    case CommandCode("NoAu"): return 106;
    case CommandCode("KRT1"): return 107;
    case CommandCode("Sing"): return 108;
    case CommandCode("Disc"): return 123;
    case CommandCode("BrCa"): return 130;
    case CommandCode("InLe"): return 131;
    case CommandCode("OuLe"): return 132;
    case CommandCode("Phon"): return 133;
    default: return 0;
    }
}

} // namespace

void SetFormat(int card)
{
    // The bit is set in the table too, so the pane and the saved word carry it. A 'Phon' item 4,
    // which clears it, therefore lasts only on a 4830.
    if (gDeviceType[card] != k4830)
        gRegisterValue[card] |= kPhonesBit;
    const uint64_t input[2] = {kSettingsRegister, gRegisterValue[card]};
    uint32_t outputCount = 0;
    IOConnectCallScalarMethod(dataPort[card], kSelWriteRegister, input, 2, nullptr, &outputCount);
}

// SetValue offsets the ids by the type of gCard, so gCard must already be the card that value
// belongs to.
void InitDialog(WindowRef window, UInt32 value)
{
    ControlSetting settings[kPaneControlCount];
    ControlsFromWord(gDeviceType[gCard], value, settings);
    for (const ControlSetting& s : settings)
        SetValue(window, s.id, s.value);
}

OSStatus MainWindowEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    const WindowRef window = static_cast<WindowRef>(userData);

    bool handled = StoreDDSCommand(window, command.commandID);
    if (!handled) {
        const long control = controlOfCommand(command.commandID);
        // The test for 0 comes first, so an unknown command looks up no control.
        handled = control != 0 && ApplyCardCommand(gDeviceType[gCard], command.commandID, GetValue(window, control),
                                                    &gRegisterValue[gCard]);
    }
    if (!handled)
        return eventNotHandledErr;
    // Both kinds of command end here: a DDS change also rewrites the current card's word, and a
    // card change also resends the DDS frequency.
    SetFormat(gCard);
    if (fDDS)
        SetDDS();
    return noErr;
}
