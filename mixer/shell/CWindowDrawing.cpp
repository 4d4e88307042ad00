/*
 * Draws the windows' pictures and text and drives their menus and modal dialogs. Positions come in
 * as document coordinates and lose hPos and vPos before drawing. CopyBitMap and DrawText switch
 * the port through PortSwitch but leave the clip alone, so keeping within the client area is up to
 * the clip their caller has set. Menu bar items are found by command, not by position.
 */
#include "mixer/shell/CWindow.h"

#include "mixer/core/MixerWindow.h"
#include "mixer/shell/Dialogs.h"
#include "mixer/shell/main.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Text is drawn in Geneva 9 with the platform's tight spacing, over what
// lies below it.
constexpr SInt16 kTextSize = 9;
constexpr Fixed kCharExtra = -20480;
constexpr Fixed kSpaceExtra = -32768;
// A box higher than this centres the text's 8 pixels vertically.
constexpr int kTextHeight = 8;

constexpr MenuID kPopupMenuId = 100;
constexpr SInt32 kEditNameControl = 3000;

const UInt32 kToggleCommands[] = {'link', 'emid', 'dmid', 'igno', 'inpu', 'outp', 'matx', 'mixe', 'play', 'subm'};

// Makes the window's port current for one drawing call, and puts the
// previous port back afterwards.
class PortSwitch {
public:
    explicit PortSwitch(WindowRef window)
    {
        GetPort(&previous_);
        CGrafPtr port = GetWindowPort(window);
        // With the window's port already current, neither SetPort is needed.
        switched_ = port != previous_;
        if (switched_)
            SetPort(port);
    }
    ~PortSwitch()
    {
        if (switched_)
            SetPort(previous_);
    }
    PortSwitch(const PortSwitch&) = delete;
    PortSwitch& operator=(const PortSwitch&) = delete;

private:
    GrafPtr previous_ = nullptr;
    bool switched_ = false;
};

// The null menu starts the search at the root menu, and 1 asks for the first match.
bool firstItemWithCommand(int command, MenuRef* menu, MenuItemIndex* item)
{
    return GetIndMenuItemWithCommandID(nullptr, MenuCommand(command), 1, menu, item) == noErr;
}

} // namespace

void CWindow::CopyBitMap(int x, int y, int w, int h, int srcX, int srcY, int picture)
{
    // A number out of range or an empty picture slot draws nothing.
    if (picture < 0 || picture >= kPictures || !bitmap[picture])
        return;
    PortSwitch port(window);
    // CopyBits tints with the port's colours, and DrawText leaves its own colour behind, so black
    // on white is set again for each picture.
    ForeColor(blackColor);
    BackColor(whiteColor);
    const Rect source = {SInt16(srcY), SInt16(srcX), SInt16(srcY + h), SInt16(srcX + w)};
    const int dx = x - hPos, dy = y - vPos;
    const Rect destination = {SInt16(dy), SInt16(dx), SInt16(dy + h), SInt16(dx + w)};
    CopyBits(*bitmap[picture], GetPortBitMapForCopyBits(GetWindowPort(window)), &source, &destination, srcCopy,
             nullptr);
}

void CWindow::DrawText(const char* text, int x, int y, int w, int h, unsigned int colour, bool truncate)
{
    PortSwitch port(window);
    // colour is 0xRRGGBB; each byte becomes the high byte of a 16-bit part, so 0xFF gives 65280.
    const RGBColor foreground = {UInt16((colour >> 16 & 0xFF) * 256), UInt16((colour >> 8 & 0xFF) * 256),
                                 UInt16((colour & 0xFF) * 256)};
    RGBForeColor(&foreground);
    // Font, size and spacing have to be set before StringWidth, which measures with them.
    TextFont(font);
    TextSize(kTextSize);
    CharExtra(kCharExtra);
    SpaceExtra(kSpaceExtra);
    TextMode(srcOr);
    Str255 string;
    CopyCStringToPascal(text, string);
    const int width = StringWidth(string);
    int h0 = x - hPos;
    int v0 = y - vPos;
    // Text narrower than the box is centred: 40 in a box of 60 starts 10 further in. Wider text
    // starts at the left edge.
    if (width < w)
        h0 += (w - width) / 2;
    // The baseline is v0 + h: a box 12 high raises it by 2, to 10 below the top.
    if (h > kTextHeight)
        v0 -= (h - kTextHeight) / 2;
    // Lowering the length byte drops the last character, until the rest fits or nothing is left.
    if (truncate && width > w)
        while (string[0] > 0 && StringWidth(string) > w)
            --string[0];
    MoveTo(SInt16(h0), SInt16(v0 + h));
    DrawString(string);
}

void CWindow::CheckMenuItem(int command, bool check)
{
    if (std::find(std::begin(kToggleCommands), std::end(kToggleCommands), UInt32(command)) ==
        std::end(kToggleCommands))
        return;
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    if (firstItemWithCommand(command, &menu, &item))
        ::CheckMenuItem(menu, item, check);
}

void CWindow::ModifyMenu(int command, bool enable, const char* text)
{
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    if (!firstItemWithCommand(command, &menu, &item))
        return;
    Str255 string;
    CopyCStringToPascal(text, string);
    SetMenuItemText(menu, item, string);
    if (enable)
        EnableMenuItem(menu, item);
    else
        DisableMenuItem(menu, item);
}

int CWindow::PopupMenu(int count, const char** texts, bool* marked, int dx, int dy)
{
    Point mouse = {};
    GetMouse(&mouse);
    // GetMouse answers in the current port's coordinates and this undoes them, so it does not
    // matter which port is current.
    LocalToGlobal(&mouse);
    MenuRef menu = NewMenu(kPopupMenuId, reinterpret_cast<ConstStr255Param>("\0"));
    for (int i = 0; i < count; ++i) {
        // Bus names hold the user's output names: taken as they are, so that
        // a ';' or '(' in a name neither splits nor disables its item.
        Str255 string;
        CopyCStringToPascal(texts[i], string);
        // Inserts after item i, which appends; items count from 1, so the new one is i + 1.
        InsertMenuItemText(menu, string, MenuItemIndex(i));
        if (marked[i])
            ::CheckMenuItem(menu, MenuItemIndex(i + 1), true);
    }
    // PopUpMenuSelect needs the menu in the menu list; this puts it there without a title in the
    // menu bar.
    InsertMenu(menu, kInsertHierarchicalMenu);
    const SInt32 chosen = PopUpMenuSelect(menu, SInt16(mouse.v + dy), SInt16(mouse.h + dx), 0);
    DeleteMenu(kPopupMenuId);
    DisposeMenu(menu);
    // The high word is the menu id and the low word the item: item 3 comes as 100 * 65536 + 3 and
    // gives 3.
    return chosen > 0 ? chosen & 0xFFFF : 0;
}

void CWindow::Dialog(int id, void* data)
{
    const EventTypeSpec commandAndClose[] = {{kEventClassCommand, kEventCommandProcess},
                                             {kEventClassWindow, kEventWindowClose}};
    const EventTypeSpec rawKey[] = {{kEventClassKeyboard, kEventRawKeyDown}};
    WindowRef dialog = nullptr;
    EventHandlerRef handler = nullptr;
    switch (id) {
    case kLevelSetupDialog:
        dialog = SetupWindow;
        // The handler gets the dialog itself as user data, so the options travel through pOptions.
        pOptions = static_cast<uint32_t*>(data);
        InstallWindowEventHandler(dialog, NewEventHandlerUPP(DialogEventHandler), std::size(commandAndClose),
                                  commandAndClose, dialog, &handler);
        PrepareLevelSetup();
        break;
    case kPreferencesDialog:
        dialog = PreferencesWindow;
        InstallWindowEventHandler(dialog, NewEventHandlerUPP(PrefsEventHandler), std::size(commandAndClose),
                                  commandAndClose, data, &handler);
        // The card whose settings the dialog edits becomes the active one.
        gCard = static_cast<MixerWindow*>(data)->card;
        PreparePreferences(static_cast<MixerWindow*>(data));
        break;
    case kEditNameDialog: {
        dialog = EditWindow;
        InstallWindowEventHandler(dialog, NewEventHandlerUPP(EditEventHandler), std::size(rawKey), rawKey, data,
                                  &handler);
        ShowWindow(dialog);
        SelectWindow(dialog);
        auto name = static_cast<const char*>(data);
        SetText(dialog, kEditNameControl, name);
        if (ControlRef field = GetControl(dialog, kEditNameControl)) {
            // Selects the whole name, so that typing replaces it.
            const ControlEditTextSelectionRec all = {0, SInt16(std::strlen(name))};
            SetControlData(field, kControlEntireControl, kControlEditTextSelectionTag, sizeof all, &all);
            Draw1Control(field);
        }
        break;
    }
    default:
        break;
    }
    if (dialog) {
        ShowWindow(dialog);
        SelectWindow(dialog);
        RunAppModalLoopForWindow(dialog);
    }
    // The dialog windows are used again, so a handler left installed would run beside the next
    // one.
    if (handler)
        RemoveEventHandler(handler);
    SetThemeCursor(kThemeArrowCursor);
}
