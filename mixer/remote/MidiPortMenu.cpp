// The names of the CoreMIDI sources and destinations, and the Preferences
// pop-ups that choose the surface's ports by them.
#include "mixer/remote/MidiHub.h"

#include "mixer/shell/Dialogs.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameSize = 128;
constexpr int kPropertySize = 64;
constexpr long kInputMenu = 2009;
constexpr long kOutputMenu = 2010;

// The property as Mac Roman text, "" when it is missing or does not fit.
void propertyText(MIDIEndpointRef endpoint, CFStringRef key, char (&text)[kPropertySize])
{
    text[0] = 0;
    CFStringRef value = nullptr;
    if (MIDIObjectGetStringProperty(endpoint, key, &value) != noErr || !value)
        return;
    // A failed conversion may leave part of the text behind, so the buffer is emptied again. The
    // property call hands over a reference, which is released on both paths.
    if (!CFStringGetCString(value, text, kPropertySize, kCFStringEncodingMacRoman))
        text[0] = 0;
    CFRelease(value);
}

} // namespace

void GetMidiName(bool input, char* name, int index)
{
    name[0] = 0;
    if (index < 0)
        return;
    const MIDIEndpointRef endpoint = input ? MIDIGetSource(ItemCount(index)) : MIDIGetDestination(ItemCount(index));
    if (endpoint == 0)
        return;
    char model[kPropertySize];
    char text[kPropertySize];
    propertyText(endpoint, kMIDIPropertyName, text);
    propertyText(endpoint, kMIDIPropertyModel, model);
    // Two texts of at most 63 characters and a space make 127, which with the end byte just fills
    // kNameSize. A missing model leaves a leading space, and GetMidiId compares against that same
    // form.
    std::snprintf(name, kNameSize, "%s %s", model, text);
}

int GetMidiId(bool input)
{
    char stored[kRegStringSize];
    ReadReg(input ? "MIDI input name" : "MIDI output name", stored);
    if (stored[0] == 0)
        return -1;
    const int count = int(input ? MIDIGetNumberOfSources() : MIDIGetNumberOfDestinations());
    for (int index = 0; index < count; ++index) {
        char name[kNameSize];
        GetMidiName(input, name, index);
        // Endpoints are tried in index order, so of two with the same name the first wins.
        if (std::strcmp(name, stored) == 0)
            return index;
    }
    return -1;
}

void UpdateMidiMenu(bool input)
{
    ControlRef control = GetControl(PreferencesWindow, input ? kInputMenu : kOutputMenu);
    MenuRef menu = GetControlPopupMenuHandle(control);
    if (!menu)
        return;
    int last = GetControl32BitMaximum(control);
    // Items are hidden rather than deleted, so those left from a longer list stay in the menu
    // until a later call reuses them.
    for (int item = 1; item <= last; ++item) {
        ChangeMenuItemAttributes(menu, MenuItemIndex(item), kMenuItemAttrHidden, 0);
        DisableMenuItem(menu, MenuItemIndex(item));
    }
    // Destinations get one item more for NONE, so only the input list can be empty.
    const int count = input ? int(MIDIGetNumberOfSources()) : int(MIDIGetNumberOfDestinations()) + 1;
    for (int item = 1; item <= count; ++item) {
        char text[kNameSize];
        if (!input && item == count)
            std::snprintf(text, sizeof text, "NONE");
        else
            GetMidiName(input, text, item - 1);
        Str255 itemText;
        CopyCStringToPascal(text, itemText);
        if (item > last) {
            InsertMenuItemText(menu, itemText, MenuItemIndex(item - 1));
            // The control's maximum has to grow with the menu, or the new item's value would be
            // out of range.
            SetControl32BitMaximum(control, item);
            last = item;
        }
        ChangeMenuItemAttributes(menu, MenuItemIndex(item), 0, kMenuItemAttrHidden);
        SetMenuItemText(menu, MenuItemIndex(item), itemText);
        EnableMenuItem(menu, MenuItemIndex(item));
    }
    if (count == 0)
        return;
    // Items count from 1 and indexes from 0, so a name that is not found gives 0. With three
    // destinations count is 4: a stored name at index 1 selects item 2, and "No MIDI Out" selects
    // item 4, NONE.
    int value = GetMidiId(input) + 1;
    if (!input && ReadReg("No MIDI Out", 0) != 0)
        value = count;
    if (value >= 0 && value <= count)
        SetControl32BitValue(control, value);
}
