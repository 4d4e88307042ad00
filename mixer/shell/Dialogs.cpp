#include "mixer/shell/Dialogs.h"

#include "mixer/shell/main.h"

#include <cstring>

namespace {

constexpr int kTextBufferSize = 80;
constexpr SInt32 kEditNameControl = 3000;

bool isWindowClose(EventRef event)
{
    return GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClose;
}

void endDialog(WindowRef dialog)
{
    HideWindow(dialog);
    QuitAppModalLoopForWindow(dialog);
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

// Level Setup ends through its close box only.
OSStatus DialogEventHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    if (!isWindowClose(event))
        return eventNotHandledErr;
    endDialog(static_cast<WindowRef>(userData));
    return noErr;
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
