// The shell's application-wide state and the calls the windows make into it.
#include "mixer/shell/main.h"

#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/Preferences.h"

MixerWindow* gMixerWindow[kMaxMixerCards];
int32_t NumDevs;
int32_t gCard;
PixMapHandle bitmap[kPictures];
SInt16 font;
IBNibRef nibRef;
WindowRef SetupWindow;
WindowRef AboutWindow;
WindowRef PreferencesWindow;
WindowRef EditWindow;
uint32_t* pOptions;
int32_t EnableMidi;
int32_t DeactivateMidi;
int32_t LCDSupport;
notifier* resetHandler;
MidiHub* midiHub;
EventQueueRef eventQueue;

// Joins key map bytes 4 to 7 into one word, byte 4 highest, so mask is laid out in that order: a
// key in byte 7 is tested by the low eight bits. Several mask bits ask whether at least one of
// those keys is down.
int KeyMapState(int mask)
{
    KeyMap keys;
    GetKeys(keys);
    const uint32_t word = uint32_t(keys[4]) << 24 | uint32_t(keys[5]) << 16 | uint32_t(keys[6]) << 8 | keys[7];
    return (word & uint32_t(mask)) != 0;
}

int any_window_visible()
{
    // The null test lets this run before a card's window exists.
    for (int i = 0; i < NumDevs; ++i)
        if (gMixerWindow[i] && (!gMixerWindow[i]->hidden || !gMixerWindow[i]->matrix->hidden))
            return 1;
    return 0;
}

void SetCard(int oldCard, int newCard)
{
    // The new window is drawn before the old one is hidden, and gCard changes only after both
    // calls. The number is stored for the next start-up, which reads it back under "Card".
    gMixerWindow[newCard]->DrawWindow();
    if (!GetKey(kControlKey))
        gMixerWindow[oldCard]->HideWindow();
    gCard = newCard;
    WriteReg("Card", newCard);
}
