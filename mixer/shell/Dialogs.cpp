/*
 * Fills the controls of the modal dialogs from program state and writes the user's changes back.
 * In Level Setup that state is the options word behind pOptions: PrepareLevelSetup reads it, and
 * DialogEventHandler and DialogActionProc rewrite single fields of it. In Preferences it is the
 * MixerWindow's monitor settings, the stored MIDI port choices and LCDSupport, with slider drags
 * going through dimStep. The Prepare function has to run before its dialog is used, because the
 * commands read back whatever the controls hold.
 */
#include "mixer/shell/Dialogs.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Preferences.h"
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
// The four-bit field could also hold 0; DialogActionProc keeps the threshold from 1 to 15, the
// most that four bits can store.
constexpr int kLowestOver = 1;
constexpr int kHighestOver = 15;

// Preferences
constexpr long kTalkbackMenu = 2000;
constexpr long kTalkbackSlider = 2001;
constexpr long kTalkbackText = 2002;
constexpr long kListenbackMenu = 2003;
constexpr long kListenbackSlider = 2004;
constexpr long kListenbackText = 2005;
constexpr long kDimSlider = 2006;
constexpr long kDimText = 2007;
constexpr long kPanLawMenu = 2008;
constexpr long kMidiInMenu = 2009;
constexpr long kMidiOutMenu = 2010;
constexpr long kLcdBox = 2011;
constexpr int kMidiNameSize = 128;

bool isWindowClose(EventRef event)
{
    return GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClose;
}

// The window is only hidden, not disposed, so the same nib window can be shown again the next time
// the dialog runs.
void endDialog(WindowRef dialog)
{
    HideWindow(dialog);
    QuitAppModalLoopForWindow(dialog);
}

SInt32 valueOf(WindowRef window, long id) { return GetControl32BitValue(GetControl(window, id)); }

void setValue(WindowRef window, long id, SInt32 value) { SetControl32BitValue(GetControl(window, id), value); }

bool bitOf(uint32_t word, int n) { return (word >> n) & 1u; }

void setBit(uint32_t& word, int n, bool on) { word = on ? word | (1u << n) : word & ~(1u << n); }

// Clears the field before setting it, so the other bits survive, and masks value so that it can't
// spill into its neighbours. Release item 3 is stored as 2: with shift 14 and mask 3 that sets bit
// 15 and clears bit 14.
void setField(uint32_t& word, int shift, uint32_t mask, uint32_t value)
{
    word = (word & ~(mask << shift)) | ((value & mask) << shift);
}

UInt32 commandOf(EventRef event)
{
    // Zeroed first: if the parameter can't be read, the command ID stays 0 and falls to the
    // default case of the handlers.
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    return command.commandID;
}

void setItemText(MenuRef menu, int item, const char* text)
{
    if (!menu)
        return;
    Str255 pascal;
    CopyCStringToPascal(text, pascal);
    SetMenuItemText(menu, MenuItemIndex(item), pascal);
}

// A dim slider's step on the active card's window.
void dimStep(ControlRef control, int32_t MONITOR_SETTINGS::*value, float MONITOR_SETTINGS::*gain, int textId)
{
    // A control action gets no user data, so the mixer window has to be found through gCard;
    // without one the drag changes nothing.
    if (gCard < 0 || gCard >= kMaxMixerCards || !gMixerWindow[gCard])
        return;
    MixerWindow& m = *gMixerWindow[gCard];
    const int v = GetControl32BitValue(control);
    m.monitor.*value = v;
    // Uses the same 0.5 * Log2Lin(v / 100) as PosToLog, so the text beside the slider states the
    // gain set here. Change both together.
    m.monitor.*gain = static_cast<float>(0.5 * Log2Lin(v / 100.0));
    SetDim(v, textId);
    m.DialogCallback();
}

// A talkback or listenback choice. The same input for both is refused: the
// menu goes back to the input last applied.
void chooseInput(MixerWindow& m, long menuId, int32_t MONITOR_SETTINGS::*input, int32_t MONITOR_SETTINGS::*other)
{
    // Menu items count from 1 and list shown inputs only, so the item number less 1 is a position
    // in that list, which InputToIndex turns into an input number.
    const int i = m.InputToIndex(valueOf(PreferencesWindow, menuId) - 1);
    m.monitor.*input = i;
    // Only real inputs can clash; the none choice may stand in both menus at once.
    if (i < kNoMonitorInput && i == m.monitor.*other) {
        // The refused choice is already in monitor, so it is replaced by the applied input and the
        // menu is set to match. DialogCallback is skipped because nothing has changed.
        m.monitor.*input = m.monitorApplied.*input;
        setValue(PreferencesWindow, menuId, m.IndexToInput(m.monitor.*input) + 1);
        return;
    }
    m.DialogCallback();
}

// Only raises a flag. PrefsEventHandler looks at it when the window closes, so several port
// changes in one visit lead to a single DialogCallback there.
void requestHubRestart()
{
    if (midiHub)
        midiHub->restart = 1;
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
    // The length leaves out the terminator. Setting the data does not repaint the control, hence
    // the explicit draw that follows.
    SetControlData(control, kControlEntireControl, kControlEditTextTextTag, ByteCount(std::strlen(text)), text);
    Draw1Control(control);
}

void GetText(WindowRef window, long id, char* buffer)
{
    buffer[0] = 0;
    ControlRef control = GetControl(window, id);
    ByteCount size = 0;
    // One byte less than the buffer is offered, which leaves room for the terminator at
    // buffer[size] even for a text of 79 characters.
    if (!control || GetControlData(control, kControlEntireControl, kControlEditTextTextTag, kTextBufferSize - 1,
                                   buffer, &size) != noErr)
        return;
    // The size reported is that of the whole text, which can exceed what was copied. Using it as
    // an index would then write past the buffer, so an overlong text becomes empty instead of
    // being cut.
    if (size >= ByteCount(kTextBufferSize)) {
        buffer[0] = 0;
        return;
    }
    buffer[size] = 0;
}

// The control's maximum is taken as the number of items the menu has. With a maximum of 5 and a
// count of 2, items 1 and 2 are shown and 3 to 5 hidden; a count above the maximum shows all five.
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
            // The third argument sets attributes and the fourth clears them, so this call reveals
            // the item and the one in the other branch hides it.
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
    // Zero gets its own text, as silence has no finite level in decibels. Otherwise the gain is
    // converted: a gain of 0.1 reads "-20.0 dB".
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

// pOptions must point at a live options word by now: it is read here without the null test that
// the handlers make.
void PrepareLevelSetup()
{
    const uint32_t word = *pOptions;
    SetControlAction(GetControl(SetupWindow, kOverArrows), NewControlActionUPP(DialogActionProc));
    setValue(SetupWindow, kOverArrows, SInt32((word >> kOverShift) & kOverMask));
    SetOvr(SetupWindow);
    if (MenuRef release = GetControlPopupMenuHandle(GetControl(SetupWindow, kReleaseMenu)))
        CheckMenuItem(release, 1, false);
    // The two-bit field holds 0 to 3 and the menu items count from 1, so a stored 2 selects item
    // 3. DialogEventHandler subtracts the 1 again.
    setValue(SetupWindow, kReleaseMenu, SInt32((word >> kReleaseShift) & kReleaseMask) + 1);
    // In both choice groups button 1 stands for a set bit and button 2 for a clear one; the
    // handler's tests against 1 rely on this.
    setValue(SetupWindow, kNumberChoice, bitOf(word, kNumberBit) ? 1 : 2);
    setValue(SetupWindow, kRangeChoice, bitOf(word, kRangeBit) ? 1 : 2);
    setValue(SetupWindow, kRms3Box, bitOf(word, kRms3Bit));
}

// Each command rewrites only its own bits; the meters take them at their
// next tick, the mix file keeps them. The close box is the only way out.
OSStatus DialogEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    WindowRef window = static_cast<WindowRef>(userData);
    // Returning noErr marks the close as handled. Otherwise the standard window handler would go
    // on to dispose of the window, and SetupWindow would dangle.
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
    // Only the text is refreshed here; DialogActionProc has already put the new threshold into the
    // options word.
    case 'ovrA': SetOvr(window); break;
    default: break;
    }
    // Commands are passed on as not handled even after they took effect, so further handlers still
    // see them.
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
    // Up from 15 gives 16 and comes back to 15; down from 1 gives 0 and comes back to 1. A stored
    // 0 leaves here as 1, whichever part was hit.
    t = t < kLowestOver ? kLowestOver : t > kHighestOver ? kHighestOver : t;
    // The word is left untouched when a click at either end changes nothing.
    if (t != stored)
        setField(*pOptions, kOverShift, kOverMask, uint32_t(t));
    // Our arrows step their own value before the action runs: the options
    // word decides what they show, at either end too.
    SetControl32BitValue(control, t);
}

void PreparePreferences(MixerWindow* mixer)
{
    MixerWindow& m = *mixer;
    WindowRef w = PreferencesWindow;
    // IndexToInput gives the place of an input among the menu's entries, counted from 0, and
    // pop-up values start at 1. chooseInput does the reverse.
    setValue(w, kTalkbackMenu, m.IndexToInput(m.monitor.talkbackInput) + 1);
    setValue(w, kTalkbackSlider, m.monitor.talkbackDim);
    setValue(w, kListenbackMenu, m.IndexToInput(m.monitor.listenbackInput) + 1);
    setValue(w, kListenbackSlider, m.monitor.listenbackDim);
    setValue(w, kDimSlider, m.monitor.mainDim);
    setValue(w, kPanLawMenu, m.monitor.panLaw + 1);
    SetControlAction(GetControl(w, kTalkbackSlider), NewControlActionUPP(talkSliderProc));
    SetControlAction(GetControl(w, kListenbackSlider), NewControlActionUPP(listenSliderProc));
    SetControlAction(GetControl(w, kDimSlider), NewControlActionUPP(dimSliderProc));
    SetDim(m.monitor.talkbackDim, kTalkbackText);
    SetDim(m.monitor.listenbackDim, kListenbackText);
    SetDim(m.monitor.mainDim, kDimText);

    // Both input menus list the shown inputs, then the none item.
    MenuRef talkback = GetControlPopupMenuHandle(GetControl(w, kTalkbackMenu));
    MenuRef listenback = GetControlPopupMenuHandle(GetControl(w, kListenbackMenu));
    // n is the next free menu item and advances only for shown inputs, so the entries stay without
    // gaps. If inputs 0, 2 and 5 are shown, they become items 1, 2 and 3, and the none item is 4.
    int n = 1;
    for (int input = 0; input < kNoMonitorInput; input++) {
        if (!m.sliders[input].shown)
            continue;
        // A strip's own name is preferred; GetInputText supplies the label when that name is
        // empty.
        const char* name = m.stripNames[input][0] ? m.stripNames[input] : m.GetInputText(input);
        setItemText(talkback, n, name);
        setItemText(listenback, n, name);
        n++;
    }
    setItemText(talkback, n, "NONE       ");
    setItemText(listenback, n, "NONE       ");
    // n now numbers the none item, which is the last one in use, so it is also the count of items
    // to keep visible.
    UpdateMenu(kTalkbackMenu, n);
    UpdateMenu(kListenbackMenu, n);
    UpdateMidiMenu(true);
    UpdateMidiMenu(false);
    setValue(w, kLcdBox, LCDSupport);
}

// Each control changes the window's settings at once; a port change takes
// effect when the dialog closes. The close box is the only way out.
OSStatus PrefsEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    MixerWindow& m = *static_cast<MixerWindow*>(userData);
    WindowRef w = PreferencesWindow;
    if (isWindowClose(event)) {
        endDialog(w);
        // DialogCallback runs at closing only when a port command has asked for a restart; the
        // other settings have no need of it here.
        if (midiHub && midiHub->restart)
            m.DialogCallback();
        return noErr;
    }
    if (GetEventClass(event) != kEventClassCommand)
        return eventNotHandledErr;
    char name[kMidiNameSize];
    switch (commandOf(event)) {
    case 'TSel':
        chooseInput(m, kTalkbackMenu, &MONITOR_SETTINGS::talkbackInput, &MONITOR_SETTINGS::listenbackInput);
        break;
    case 'LSel':
        chooseInput(m, kListenbackMenu, &MONITOR_SETTINGS::listenbackInput, &MONITOR_SETTINGS::talkbackInput);
        break;
    // The three dim commands store just the slider position. The matching gain and level text are
    // set by dimStep while the slider moves.
    case 'TDim': m.monitor.talkbackDim = valueOf(w, kTalkbackSlider); break;
    case 'LDim': m.monitor.listenbackDim = valueOf(w, kListenbackSlider); break;
    case 'MDim': m.monitor.mainDim = valueOf(w, kDimSlider); break;
    case 'PanL': m.monitor.panLaw = valueOf(w, kPanLawMenu) - 1; break;
    case 'MiIn': {
        // Ports count from 0 and menu items from 1. The number and the name of the port are both
        // stored.
        const int k = valueOf(w, kMidiInMenu) - 1;
        WriteReg("MIDI input ID", 0, k);
        GetMidiName(true, name, k);
        WriteReg("MIDI input name", name);
        requestHubRestart();
        break;
    }
    case 'MiOu': {
        const int k = valueOf(w, kMidiOutMenu) - 1;
        // The item after the last destination means no output. With two destinations, items 1 and
        // 2 give k = 0 and 1, and item 3 gives k = 2. Only the flag is written then, so the port
        // stored earlier is kept.
        if (k == int(MIDIGetNumberOfDestinations())) {
            WriteReg("No MIDI Out", 0, 1);
        } else {
            WriteReg("MIDI output ID", 0, k);
            // Clears the flag that an earlier choice of no output may have left behind.
            WriteReg("No MIDI Out", 0, 0);
            GetMidiName(false, name, k);
            WriteReg("MIDI output name", name);
        }
        requestHubRestart();
        break;
    }
    case 'LCDS':
        LCDSupport = valueOf(w, kLcdBox);
        WriteReg("LCD Support", 0, LCDSupport);
        break;
    default: break;
    }
    return eventNotHandledErr;
}

// This and the next two actions differ only in the fields and the text they hand to dimStep;
// member pointers let one body serve all three.
void talkSliderProc(ControlRef control, ControlPartCode)
{
    dimStep(control, &MONITOR_SETTINGS::talkbackDim, &MONITOR_SETTINGS::talkbackGain, kTalkbackText);
}

void listenSliderProc(ControlRef control, ControlPartCode)
{
    dimStep(control, &MONITOR_SETTINGS::listenbackDim, &MONITOR_SETTINGS::listenbackGain, kListenbackText);
}

void dimSliderProc(ControlRef control, ControlPartCode)
{
    dimStep(control, &MONITOR_SETTINGS::mainDim, &MONITOR_SETTINGS::mainDimGain, kDimText);
}

// Return or Enter take the edited name, Escape keeps the old one; any other
// key goes on to the field.
OSStatus EditEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    // Stays 0 if the event carries no character, which counts as any other key and leaves the
    // dialog open.
    char key = 0;
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &key);
    // Character 3 is the Enter key. userData is the caller's name buffer, which must have the 80
    // bytes GetText works with; Escape, character 27, skips the copy and leaves it as it was.
    if (key == '\r' || key == 3)
        GetText(EditWindow, kEditNameControl, static_cast<char*>(userData));
    else if (key != 27)
        return eventNotHandledErr;
    endDialog(EditWindow);
    return eventNotHandledErr;
}

// The About window runs no modal loop, so hiding it is enough. noErr keeps the standard handler
// from disposing of a window that is to be shown again.
OSStatus AboutEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    if (!isWindowClose(event))
        return eventNotHandledErr;
    HideWindow(static_cast<WindowRef>(userData));
    return noErr;
}
