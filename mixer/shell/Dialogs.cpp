#include "mixer/shell/Dialogs.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/shell/main.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTextBufferSize = 80;
constexpr SInt32 kEditNameControl = 3000;

// Level Setup
constexpr long kRms3Box = 1005;
constexpr long kOverText = 1006;
constexpr long kOverArrows = 1007;
constexpr long kRangeChoice = 1010;
constexpr long kNumberChoice = 1011;
constexpr long kReleaseMenu = 1012;

// Bits of the options word.
constexpr int kReleaseShift = 14;
constexpr int kRms3Bit = 18;
constexpr int kRangeBit = 19;
constexpr int kNumberBit = 20;
constexpr int kOverShift = 23;
constexpr uint32_t kReleaseMask = 3;
constexpr uint32_t kOverMask = 15;
constexpr int kLowestOver = 1;
constexpr int kHighestOver = 15;

bool isWindowClose(EventRef event)
{
    return GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClose;
}

void endDialog(WindowRef dialog)
{
    HideWindow(dialog);
    QuitAppModalLoopForWindow(dialog);
}

SInt32 valueOf(WindowRef window, long id) { return GetControl32BitValue(GetControl(window, id)); }

void setValue(WindowRef window, long id, SInt32 value) { SetControl32BitValue(GetControl(window, id), value); }

bool bitOf(uint32_t word, int n) { return (word >> n) & 1u; }

void setBit(uint32_t& word, int n, bool on) { word = on ? word | (1u << n) : word & ~(1u << n); }

void setField(uint32_t& word, int shift, uint32_t mask, uint32_t value)
{
    word = (word & ~(mask << shift)) | ((value & mask) << shift);
}

UInt32 commandOf(EventRef event)
{
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    return command.commandID;
}

} // namespace

ControlRef GetControl(WindowRef window, long id)
{
    const ControlID controlID = {'TVAX', SInt32(id)};
    ControlRef control = nullptr;
    if (GetControlByID(window, &controlID, &control) != noErr)
        return nullptr;
    return control;
}

void SetText(WindowRef window, long id, const char* text)
{
    ControlRef control = GetControl(window, id);
    if (!control)
        return;
    SetControlData(control, kControlEntireControl, kControlEditTextTextTag, ByteCount(std::strlen(text)), text);
    Draw1Control(control);
}

void GetText(WindowRef window, long id, char* buffer)
{
    buffer[0] = 0;
    ControlRef control = GetControl(window, id);
    ByteCount size = 0;
    if (!control || GetControlData(control, kControlEntireControl, kControlEditTextTextTag, kTextBufferSize - 1,
                                   buffer, &size) != noErr)
        return;
    if (size >= ByteCount(kTextBufferSize)) {
        buffer[0] = 0;
        return;
    }
    buffer[size] = 0;
}

void UpdateMenu(int id, int count)
{
    ControlRef control = GetControl(PreferencesWindow, id);
    MenuRef menu = GetControlPopupMenuHandle(control);
    const int last = GetControl32BitMaximum(control);
    if (!menu || last == 0)
        return;
    for (int item = 1; item <= last; item++) {
        const MenuItemIndex index = MenuItemIndex(item);
        if (item <= count) {
            ChangeMenuItemAttributes(menu, index, 0, kMenuItemAttrHidden);
            EnableMenuItem(menu, index);
        } else {
            ChangeMenuItemAttributes(menu, index, kMenuItemAttrHidden, 0);
            DisableMenuItem(menu, index);
        }
    }
}

void PosToLog(int value, char* text)
{
    if (value == 0)
        std::snprintf(text, kValueTextSize, "-inf");
    else
        std::snprintf(text, kValueTextSize, "%.1f dB", 20.0 * std::log10(0.5 * Log2Lin(value / 100.0)));
}

void SetDim(int value, int textId)
{
    char text[kValueTextSize];
    PosToLog(value, text);
    SetText(PreferencesWindow, textId, text);
}

void SetOvr(WindowRef window)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(valueOf(window, kOverArrows)));
    SetText(window, kOverText, text);
}

void PrepareLevelSetup()
{
    const uint32_t word = *pOptions;
    SetControlAction(GetControl(SetupWindow, kOverArrows), NewControlActionUPP(DialogActionProc));
    setValue(SetupWindow, kOverArrows, SInt32((word >> kOverShift) & kOverMask));
    SetOvr(SetupWindow);
    if (MenuRef release = GetControlPopupMenuHandle(GetControl(SetupWindow, kReleaseMenu)))
        CheckMenuItem(release, 1, false);
    setValue(SetupWindow, kReleaseMenu, SInt32((word >> kReleaseShift) & kReleaseMask) + 1);
    setValue(SetupWindow, kNumberChoice, bitOf(word, kNumberBit) ? 1 : 2);
    setValue(SetupWindow, kRangeChoice, bitOf(word, kRangeBit) ? 1 : 2);
    setValue(SetupWindow, kRms3Box, bitOf(word, kRms3Bit));
}

// Each command rewrites only its own bits; the meters take them at their
// next tick, the mix file keeps them. The close box is the only way out.
OSStatus DialogEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    WindowRef window = static_cast<WindowRef>(userData);
    if (isWindowClose(event)) {
        endDialog(window);
        return noErr;
    }
    if (GetEventClass(event) != kEventClassCommand || !pOptions)
        return eventNotHandledErr;
    uint32_t& word = *pOptions;
    switch (commandOf(event)) {
    case 'RMS3': setBit(word, kRms3Bit, valueOf(window, kRms3Box) & 1); break;
    case 'Rele': setField(word, kReleaseShift, kReleaseMask, uint32_t(valueOf(window, kReleaseMenu) - 1)); break;
    case 'MinL': setBit(word, kRangeBit, valueOf(window, kRangeChoice) == 1); break;
    case 'Numb': setBit(word, kNumberBit, valueOf(window, kNumberChoice) == 1); break;
    case 'ovrA': SetOvr(window); break;
    default: break;
    }
    return eventNotHandledErr;
}

void DialogActionProc(ControlRef control, ControlPartCode part)
{
    if (!pOptions)
        return;
    const int stored = int((*pOptions >> kOverShift) & kOverMask);
    int t = stored;
    if (part == kControlUpButtonPart)
        t++;
    else if (part == kControlDownButtonPart)
        t--;
    t = t < kLowestOver ? kLowestOver : t > kHighestOver ? kHighestOver : t;
    if (t != stored)
        setField(*pOptions, kOverShift, kOverMask, uint32_t(t));
    // Our arrows step their own value before the action runs: the options
    // word decides what they show, at either end too.
    SetControl32BitValue(control, t);
}

// Preferences ends through its close box only.
OSStatus PrefsEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    if (!isWindowClose(event))
        return eventNotHandledErr;
    endDialog(PreferencesWindow);
    return noErr;
}

// Return or Enter take the edited name, Escape keeps the old one; any other
// key goes on to the field.
OSStatus EditEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    char key = 0;
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &key);
    if (key == '\r' || key == 3)
        GetText(EditWindow, kEditNameControl, static_cast<char*>(userData));
    else if (key != 27)
        return eventNotHandledErr;
    endDialog(EditWindow);
    return eventNotHandledErr;
}

OSStatus AboutEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    if (!isWindowClose(event))
        return eventNotHandledErr;
    HideWindow(static_cast<WindowRef>(userData));
    return noErr;
}
