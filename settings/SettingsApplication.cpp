/*
 * Runs the program from launch to quit: it opens the cards, writes their stored words, builds the
 * window from the nib, runs the event loop, then saves the words and the DDS settings. The steps
 * depend on each other. The card count and fDDS decide the tabs, the tab control must exist before
 * panes are embedded in it, and the panes must be in the main window before their controls are
 * looked up there. Without a card it returns before any window is made.
 */
#include "settings/SettingsApplication.h"

#include "deviceif/DriverInterface.h"
#include "deviceif/StatusWords.h"
#include "deviceif/notifier.h"
#include "settings/ControlAccess.h"
#include "settings/DDSClock.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsPreferences.h"
#include "settings/SettingsState.h"
#include "settings/SettingsTabs.h"
#include "settings/SettingsWord.h"
#include "settings/StatusPoll.h"

#include <cstdio>
#include <cstring>

WindowRef gLumaportWindow, gQuadraboxWindow, gTVAX4810Window, gTVAX4830Window, gZefWindow;
WindowRef gDDSWindow, gAboutWindow, gUpdateWindow;

namespace {

// Numbers start at 1, so card 0 is stored under "Card1". The caller owns the string and releases
// it.
CFStringRef cardKey(int card)
{
    char key[16];
    std::snprintf(key, sizeof key, "Card%d", card + 1);
    return CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingASCII);
}

// The windows of the nib, in the order they are made.
struct NibWindow {
    const char* name;
    WindowRef* window;
};
const NibWindow kNibWindows[] = {
    {"Settings", &gMainWindow},       {"Lumaport", &gLumaportWindow}, {"Quadrabox", &gQuadraboxWindow},
    {"TVAX4810", &gTVAX4810Window},   {"TVAX4830", &gTVAX4830Window}, {"Zef", &gZefWindow},
    {"DDS", &gDDSWindow},             {"About", &gAboutWindow},       {"Update", &gUpdateWindow},
};

OSStatus createWindows()
{
    IBNibRef nib = nullptr;
    OSStatus err = CreateNibReference(CFSTR("main"), &nib);
    if (err != noErr)
        return err;
    for (const NibWindow& w : kNibWindows) {
        CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, w.name, kCFStringEncodingASCII);
        err = CreateWindowFromNib(nib, name, w.window);
        CFRelease(name);
        if (err != noErr) {
            DisposeNibReference(nib);
            return err;
        }
    }
    // The nib's menus join the application menu and its Quit; the program
    // works without them.
    SetMenuBarFromNib(nib, CFSTR("MenuBar"));
    DisposeNibReference(nib);
    return noErr;
}

// An unknown type gets the Zef window, in line with ModelPane, so the pane id is looked up in the
// window meant for it.
WindowRef windowOfType(int32_t cardType)
{
    switch (cardType) {
    case kLumaport: return gLumaportWindow;
    case kQuadrabox: return gQuadraboxWindow;
    case k4810: return gTVAX4810Window;
    case k4830: return gTVAX4830Window;
    default: return gZefWindow;
    }
}

// numTabs must equal the number of entries filled here: two cards, one of them a 4830, give card,
// card, DDS and About, so 4. Four cards with both extra tabs fill all six entries.
void createTabs(int numTabs)
{
    ControlTabEntry entries[kMaxTabs];
    for (int i = 0; i < gNumDevs; ++i) {
        char name[kCardNameSize];
        char title[64];
        GetSlotName(i, name);
        TabTitle(gDeviceType[i], name, title);
        entries[i] = {nullptr, CFStringCreateWithCString(kCFAllocatorDefault, title, kCFStringEncodingASCII), true};
    }
    int n = gNumDevs;
    if (fDDS)
        entries[n++] = {nullptr, CFSTR("DDS"), true};
    entries[n++] = {nullptr, CFSTR("About"), true};

    const Rect bounds = {0, 10, 335, 525};
    CreateTabsControl(gMainWindow, &bounds, kControlTabSizeSmall, kControlTabDirectionNorth, UInt16(numTabs), entries,
                      &tabControl);
    // Only the card titles were created here; the CFSTR constants after them are not ours to
    // release.
    for (int i = 0; i < gNumDevs; ++i)
        CFRelease(entries[i].name);
}

void embedPane(WindowRef window, SInt32 paneID, int tab)
{
    if (ControlRef pane = GetControl(paneID, window))
        EmbedControl(pane, tabControl);
    // Recorded even when the window does not hold the pane, so the tabs of two cards of one type
    // both name the same pane.
    gPaneID[tab] = paneID;
}

void embedPanes()
{
    // Counts the tabs in the order createTabs made them, because gPaneID is read by tab number.
    int tab = 0;
    for (int i = 0; i < gNumDevs; ++i, ++tab) {
        if (RevisionAccepted(gPCIRevision[i]))
            embedPane(windowOfType(gDeviceType[i]), ModelPane(gDeviceType[i]), tab);
        else
            embedPane(gUpdateWindow, kUpdatePane, tab);
    }
    if (fDDS)
        embedPane(gDDSWindow, kDDSPane, tab++);
    embedPane(gAboutWindow, kAboutPane, tab);
}

// The application's handler outlives the windows; it is removed at the end.
EventHandlerRef installHandlers()
{
    const EventTypeSpec tabHit = {kEventClassControl, kEventControlHit};
    InstallControlEventHandler(tabControl, NewEventHandlerUPP(MyTabEventHandler), 1, &tabHit, nullptr, nullptr);
    const EventTypeSpec appShown = {kEventClassApplication, kEventAppShown};
    EventHandlerRef appHandler = nullptr;
    InstallApplicationEventHandler(NewEventHandlerUPP(AppEventHandler), 1, &appShown, nullptr, &appHandler);
    const EventTypeSpec command = {kEventClassCommand, kEventCommandProcess};
    InstallWindowEventHandler(gMainWindow, NewEventHandlerUPP(MainWindowEventHandler), 1, &command, gMainWindow,
                              nullptr);
    const EventTypeSpec close = {kEventClassWindow, kEventWindowClose};
    InstallWindowEventHandler(gMainWindow, NewEventHandlerUPP(CloseWindowEventHandler), 1, &close, gMainWindow,
                              nullptr);
    return appHandler;
}

// The windows go with the program; the main window takes the panes with it.
void disposeWindows()
{
    for (const NibWindow& w : kNibWindows) {
        DisposeWindow(*w.window);
        *w.window = nullptr;
    }
    tabControl = nullptr;
}

// Looks only in the main window, so it has to run after embedPanes. Without a 4830 card the DDS
// pane is not embedded and the faders get no procedure.
void attachSliderProc(long id, ControlActionProcPtr proc)
{
    if (ControlRef slider = GetControl(id, gMainWindow))
        SetControlAction(slider, NewControlActionUPP(proc));
}

} // namespace

bool OpenDriver()
{
    mach_port_t masterPort = 0;
    if (IOMasterPort(bootstrap_port, &masterPort) != kIOReturnSuccess)
        return false;
    CFMutableDictionaryRef matching = IOServiceMatching(kTidewellServiceClass);
    if (!matching)
        return false;
    io_iterator_t iterator = 0;
    // This call consumes the reference to matching, so it is not released here.
    if (IOServiceGetMatchingServices(masterPort, matching, &iterator) != kIOReturnSuccess)
        return false;
    gNumDevs = 0;
    gCard = 0;
    // gCard serves as the table index here and goes back to 0 afterwards. The first service that
    // does not open ends the search, so entries 0 to gNumDevs - 1 are filled without a gap.
    while (gCard < kMaxCards) {
        io_service_t service = IOIteratorNext(iterator);
        if (!service)
            break;
        const kern_return_t opened = IOServiceOpen(service, mach_task_self(), 0, &dataPort[gCard]);
        // The connection does not need the service object, so it is released before the result is
        // looked at, on both paths.
        IOObjectRelease(service);
        if (opened != kIOReturnSuccess)
            break;
        int status = 0, version = 0, control = 0;
        GetStatus(gCard, &status, &version, &control);
        gDeviceType[gCard] = deviceTypeFromVersion(UInt32(version));
        gPCIRevision[gCard] = revision(UInt32(version));
        ++gNumDevs;
        ++gCard;
    }
    gCard = 0;
    IOObjectRelease(iterator);
    return gNumDevs > 0;
}

void CloseDriver()
{
    for (int i = 0; i < gNumDevs; ++i)
        IOServiceClose(dataPort[i]);
}

void GetSlotName(int i, char* name)
{
    // Zeroed because the whole buffer is copied below, even when the driver returns fewer bytes.
    char buffer[kCardNameSize] = {};
    size_t size = sizeof buffer;
    if (IOConnectCallStructMethod(dataPort[i], kSelReadSlotName, nullptr, 0, buffer, &size) != kIOReturnSuccess) {
        name[0] = 0;
        return;
    }
    // The driver's name need not end in a NUL within its 32 bytes.
    std::memcpy(name, buffer, kCardNameSize);
    name[kCardNameSize - 1] = 0;
}

OSStatus AppEventHandler(EventHandlerCallRef, EventRef, void*)
{
    // hide is 1 at launch, so the first app-shown event brings up the main window; later ones do
    // so only after it was closed.
    if (hide) {
        ShowWindow(gMainWindow);
        hide = 0;
    }
    return eventNotHandledErr;
}

OSStatus CloseWindowEventHandler(EventHandlerCallRef, EventRef, void*)
{
    // Closing only hides the window, and noErr keeps the standard handler from disposing it, so
    // its panes and controls stay usable.
    HideWindow(gMainWindow);
    hide = 1;
    return noErr;
}

int SettingsApplicationMain(int, char**)
{
    ResetSettingsState();
    ResetStatusPoll();
    gDDS = {};

    ProcessSerialNumber psn;
    GetCurrentProcess(&psn);
    ShowHideProcess(&psn, false);

    if (!OpenDriver())
        return 0;
    ReadDDSPreferences();
    for (int i = 0; i < gNumDevs; ++i) {
        if (gDeviceType[i] == k4830)
            fDDS = 1;
        CFStringRef key = cardKey(i);
        const int stored = GetPreferences(key);
        CFRelease(key);
        // GetPreferences gives -1 for a missing key. A word with bit 31 set comes back as a
        // negative int, and the cast restores its bits.
        gRegisterValue[i] = stored == -1 ? kDefaultSettingsWord : UInt32(stored);
        // Needs the card type that OpenDriver stored. It may set a bit in the word, so the word
        // saved at the end can differ from the one loaded.
        SetFormat(i);
    }
    const int numTabs = gNumDevs + (fDDS ? 2 : 1);
    gCard = 0;

    if (OSStatus err = createWindows(); err != noErr)
        return int(err);
    createTabs(numTabs);
    embedPanes();
    EventHandlerRef appHandler = installHandlers();
    // At least one card is open here, so tab 1 is card 0.
    MySwitchItemOfTabControl(1, tabControl);
    // SetDDS looks for its text in the main window, so the DDS pane must be embedded by now.
    if (fDDS)
        SetDDS();
    attachSliderProc(2003, coarseSliderProc);
    attachSliderProc(2004, fineSliderProc);

    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 1.0, 1.0, NewEventLoopTimerUPP(TimerAction), nullptr, &timer);
    Notifier = new notifier();

    RunApplicationEventLoop();

    // The notifier and the timer go before the connections are closed, so neither outlives them.
    delete Notifier;
    Notifier = nullptr;
    RemoveEventLoopTimer(timer);
    CloseDriver();
    for (int i = 0; i < gNumDevs; ++i) {
        CFStringRef key = cardKey(i);
        SetPreferences(key, int(gRegisterValue[i]));
        CFRelease(key);
    }
    WriteDDSPreferences();
    RemoveEventHandler(appHandler);
    disposeWindows();
    return 0;
}
