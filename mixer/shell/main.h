#pragma once
// TVAX Mixer's shell: the application-wide objects it owns from start-up to
// shut-down, the active card, and the calls the windows make into it.
#include "carbon/Carbon.h"
#include "quickdraw/QuickDraw.h"

#include <cstdint>

class MidiHub;
class MixerWindow;
class notifier;

constexpr int kMaxMixerCards = 3;
// Pictures 101 to 151, by index = id - 101.
constexpr int kPictures = 51;
constexpr int kFirstPictureId = 101;

extern MixerWindow* gMixerWindow[kMaxMixerCards];
extern int32_t NumDevs;
extern int32_t gCard;
extern PixMapHandle bitmap[kPictures];
extern SInt16 font;
extern IBNibRef nibRef;
extern WindowRef SetupWindow;
extern WindowRef AboutWindow;
extern WindowRef PreferencesWindow;
extern WindowRef EditWindow;
extern uint32_t* pOptions;
extern int32_t EnableMidi;
extern int32_t DeactivateMidi;
extern int32_t LCDSupport;
extern notifier* resetHandler;
extern MidiHub* midiHub;
extern EventQueueRef eventQueue;

// Start-up, event loop and shut-down; always 0.
int MixerApplicationMain();

OSStatus AppEventHandler(EventHandlerCallRef, EventRef event, void*);
// Makes newCard the active card; without Control held, oldCard's mixer
// window is hidden.
void SetCard(int oldCard, int newCard);
// 1 while the mixer window or the matrix window of any card is shown.
int any_window_visible();
// Whether one of the modifier keys of mask is held, from the platform's key
// map; the shell answers GetKey with it.
int KeyMapState(int mask);

// Start-up step: renders pictures 101 to 151 into their offscreen pixmaps;
// false, at the first picture that is missing.
bool LoadPictures();
void ReleasePictures();
