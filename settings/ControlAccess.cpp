/*
 * Looks controls up by id and moves values and text through them. The value and text calls go
 * through paneControl, so an id below 1000 depends on gCard at the moment of the call. A control
 * that is not found turns a setter into a no-op.
 */
#include "settings/ControlAccess.h"

#include "settings/SettingsState.h"
#include "settings/SettingsWord.h"

namespace {

ControlRef paneControl(WindowRef window, long id)
{
    // For a card of type 3, id 101 becomes 401; id 2003 stays 2003.
    if (id < 1000)
        id += 100 * gDeviceType[gCard];
    return GetControl(id, window);
}

} // namespace

ControlRef GetControl(long id, WindowRef window)
{
    const ControlID controlID = {CommandCode("TVAX"), SInt32(id)};
    ControlRef control = nullptr;
    if (GetControlByID(window, &controlID, &control) != noErr)
        return nullptr;
    return control;
}

SInt32 GetValue(WindowRef window, long id)
{
    ControlRef control = paneControl(window, id);
    return control ? GetControl32BitValue(control) : 0;
}

void SetValue(WindowRef window, long id, long value)
{
    if (ControlRef control = paneControl(window, id))
        SetControl32BitValue(control, SInt32(value));
}

void SetText(WindowRef window, long id, const char* cStr)
{
    ControlRef control = paneControl(window, id);
    if (!control)
        return;
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, cStr, kCFStringEncodingWindowsLatin5);
    // A string that cannot be converted leaves the old text standing.
    if (!text)
        return;
    SetControlData(control, kControlEntireControl, kControlStaticTextCFStringTag, sizeof text, &text);
    CFRelease(text);
    Draw1Control(control);
}
