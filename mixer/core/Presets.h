#pragma once
// The factory routing that a load without a file gives, and the preset
// bundle that packs a card's eight preset files with their names.
#include "mixer/core/MixFile.h"

class CFile;
class MixerWindow;

// Bundle: eight entry sizes, eight 80-byte names, then the present entries.
constexpr int kBundleHeaderSize = 672;
constexpr int kBundleEntrySize = 18688;

// Sets the main monitor bus, the cue buses and the monitor slot of word to
// their defaults for the card type; the other bits stay.
void default_monitor_options(int cardType, MONITOR_OPTIONS* word);
// Factory position (0 dB or off) of channel strip 0..51 on bus 0..13 for
// card types 0 to 3, and for the Zef. Presets outside 1..8 route as 1.
int default_volume(int channel, int bus, int preset, bool is4830);
int default_volume_zef(int channel, int bus, int preset);

// The bundle reader behind MixerWindow::OpenPresets: unpacks an open bundle
// into the card's preset files and names, and closes it.
void UnpackPresets(MixerWindow& mixer, CFile& bundle);
