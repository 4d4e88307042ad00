/*
 * Runs the application from start-up to shut-down. MixerApplicationMain hides the process, builds
 * the shell objects, creates one MixerWindow per card and enters the event loop, from which
 * AppEventHandler passes events to the active card's window. Windows come up in restoreWindows,
 * when the application is shown, guided by stored keys that carry the card's name. After the loop
 * the mixer windows are deleted first, then releaseShell takes down the rest; the early exits call
 * it too.
 */
#include "mixer/shell/main.h"

#include "deviceif/notifier.h"
#include "mixer/core/CHardware.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Dialogs.h"
#include "mixer/shell/Preferences.h"

// TVAX Mixer from launch to quit: start-up, the window restore whenever the
// application is shown, the application's events, and shut-down.
#include <cstdio>
#include <cstring>

namespace {

const EventTypeSpec kApplicationEvents[] = {
    {kEventClassApplication, kEventAppShown}, {kEventClassApplication, kEventAppActivated},
    {kEventClassApplication, kEventAppDeactivated}, {kEventClassCommand, kEventCommandProcess},
    {kEventClassKeyboard, kEventRawKeyDown},
};
const EventTypeSpec kMidiEvents[] = {{kEventClassMidi, kEventMidiMessage}};
const EventTypeSpec kWindowClose[] = {{kEventClassWindow, kEventWindowClose}};

// The dialog windows of the nib, in the order they are made.
struct NibWindow {
    CFStringRef name;
    WindowRef* window;
};
// The table holds the addresses of the globals, so creation can fill them in and disposal can
// reset them.
const NibWindow kDialogWindows[] = {
    {CFSTR("LevelSetup"), &SetupWindow},
    {CFSTR("AboutBox"), &AboutWindow},
    {CFSTR("Preferences"), &PreferencesWindow},
    {CFSTR("EditWindow"), &EditWindow},
};

// Handlers the shell installs on the application; removed at shut-down so
// that nothing of a run outlives it.
EventHandlerRef appHandler;
EventHandlerRef midiHandler;

// Reads the key numbered 0, such as "Enable MIDI (0)". A stored -1 counts as off; other values
// pass through unchanged.
int flagPreference(const char* name)
{
    const int value = ReadReg(name, 0);
    return value == -1 ? 0 : value;
}

// A window key is set when it holds neither 0 nor -1.
bool keySet(const char* key)
{
    const int value = ReadReg(key);
    return value != 0 && value != -1;
}

// Gives keys such as "Mixer (name)", cut to 79 characters. ReadReg cuts a stored string to the
// same length, so the comparison with "last window" in restoreWindows still works for long names.
void windowKey(char* key, const char* base, int card)
{
    std::snprintf(key, kRegStringSize, "%s (%s)", base, gMixerWindow[card]->hardware.cardName);
}

// Tries three sources in turn: the stored key of each window, then the window named by "last
// window", and at last the active card's mixer window. Each later step runs only if nothing is
// visible yet, so at least one window is asked to show.
void restoreWindows()
{
    char key[kRegStringSize];
    for (int i = 0; i < NumDevs; ++i) {
        windowKey(key, "Mixer", i);
        if (keySet(key))
            gMixerWindow[i]->DrawWindow();
        windowKey(key, "Matrix", i);
        if (keySet(key))
            gMixerWindow[i]->matrix->ShowMatrix();
    }
    if (any_window_visible())
        return;
    char last[kRegStringSize];
    ReadReg("last window", last);
    for (int i = 0; i < NumDevs; ++i) {
        windowKey(key, "Mixer", i);
        if (std::strcmp(last, key) == 0) {
            gMixerWindow[i]->DrawWindow();
            // One match is enough, since the key names a single window.
            break;
        }
        windowKey(key, "Matrix", i);
        if (std::strcmp(last, key) == 0) {
            gMixerWindow[i]->matrix->ShowMatrix();
            break;
        }
    }
    if (!any_window_visible())
        gMixerWindow[gCard]->DrawWindow();
}

void createDialogWindows()
{
    for (const NibWindow& w : kDialogWindows) {
        CreateWindowFromNib(nibRef, w.name, w.window);
        // Only the About window gets its handler here. Its handle is passed as user data, so this
        // has to follow the creation, which fills in AboutWindow.
        if (w.window == &AboutWindow)
            InstallWindowEventHandler(AboutWindow, NewEventHandlerUPP(AboutEventHandler), std::size(kWindowClose),
                                      kWindowClose, AboutWindow, nullptr);
    }
}

void disposeDialogWindows()
{
    for (const NibWindow& w : kDialogWindows) {
        DisposeWindow(*w.window);
        *w.window = nullptr;
    }
}

// What start-up made before the windows, in reverse; each step may be
// missing when start-up ended early.
void releaseShell()
{
    // The hub is stopped before it is deleted, and the pointer is cleared because other code tests
    // midiHub before using it.
    if (midiHub) {
        midiHub->stop();
        delete midiHub;
        midiHub = nullptr;
    }
    delete resetHandler;
    resetHandler = nullptr;
    for (EventHandlerRef* handler : {&appHandler, &midiHandler})
        if (*handler) {
            // The handlers are removed only if they were installed; an early exit gets here with
            // both still null.
            RemoveEventHandler(*handler);
            *handler = nullptr;
        }
    disposeDialogWindows();
    DisposeNibReference(nibRef);
    nibRef = nullptr;
    ReleasePictures();
    SetKeyStateReader(nullptr);
}

} // namespace

OSStatus AppEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    // Null until the card's window has been made and again after it is deleted, so each use below
    // is guarded.
    MixerWindow* active = gMixerWindow[gCard];
    if (eventClass == kEventClassCommand || eventClass == kEventClassKeyboard) {
        if (active)
            active->DispatchEvent(event);
    } else if (kind == kEventAppActivated || kind == kEventAppDeactivated) {
        // Event kinds are numbered within their class, so they are compared only after command and
        // keyboard events have been dealt with above.
        if (active)
            active->Activate(kind == kEventAppActivated);
    } else if (kind == kEventAppShown) {
        restoreWindows();
    }
    // Reported as not handled, so the platform's own processing of these events continues.
    return eventNotHandledErr;
}

int MixerApplicationMain()
{
    // Installed before anything else, so GetKey has a source from the start; releaseShell takes it
    // away last.
    SetKeyStateReader(KeyMapState);
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    // Starting hidden means that the later shown event, not the constructors, brings up the
    // windows through restoreWindows.
    ShowHideProcess(&self, false);
    if (CreateNibReference(CFSTR("main"), &nibRef) != noErr) {
        releaseShell();
        return 0;
    }
    createDialogWindows();
    Str255 geneva;
    CopyCStringToPascal("Geneva", geneva);
    if (SetMenuBarFromNib(nibRef, CFSTR("MenuBar")) != noErr) {
        releaseShell();
        return 0;
    }
    GetFNum(geneva, &font);
    // LoadPictures stops at the first missing picture; releaseShell then frees those already
    // rendered.
    if (!LoadPictures()) {
        releaseShell();
        return 0;
    }
    resetHandler = new notifier();
    midiHub = new MidiHub(midi_callback);
    InstallApplicationEventHandler(NewEventHandlerUPP(AppEventHandler), std::size(kApplicationEvents),
                                   kApplicationEvents, nullptr, &appHandler);
    eventQueue = GetMainEventQueue();
    InstallApplicationEventHandler(NewEventHandlerUPP(MIDIEventHandler), std::size(kMidiEvents), kMidiEvents, nullptr,
                                   &midiHandler);
    EnableMidi = flagPreference("Enable MIDI");
    DeactivateMidi = flagPreference("Deactivate MIDI");
    LCDSupport = flagPreference("LCD Support");
    // The hub object exists either way, and only its start depends on the two flags.
    if (EnableMidi && !DeactivateMidi)
        midiHub->start();
    // With no card the event loop is skipped and the program goes straight to shut-down.
    NumDevs = GetNumDevs();
    if (NumDevs > 0) {
        gCard = ReadReg("Card");
        // The unsigned comparison also catches negative numbers: a stored -1 becomes 4294967295,
        // which is above 2. A card that is no longer there falls back to card 0.
        if (uint32_t(gCard) > 2 || gCard >= NumDevs)
            gCard = 0;
        for (int i = 0; i < NumDevs; ++i)
            gMixerWindow[i] = new MixerWindow(i);
        resetHandler->removed = 0;
        RunApplicationEventLoop();
        // The windows go while the pictures, the hub and the dialog windows still exist;
        // releaseShell removes those afterwards.
        for (int i = 0; i < NumDevs; ++i) {
            delete gMixerWindow[i];
            gMixerWindow[i] = nullptr;
        }
    }
    releaseShell();
    return 0;
}
