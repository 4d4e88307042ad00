// Any words from the control surface into a live mixer window: byte 0 picks
// the card (a Lumaport, a 4830 or a Zef), whether it is the active one and
// whether LCD support is on; then every 4 bytes are one word for
// midiCallback. The bank stays within its ends, each bank position marks one
// strip, and positions and pans stay in range.
#include "FuzzMixer.h"

#include "mixer/remote/MidiHub.h"
#include "mixer/shell/main.h"

#include <cstdlib>
#include <cstring>

namespace {

// A hub with its source but no destination: what would go out lands in its
// caches and LCD queue. No JACK server is asked for, should a loop probe
// stop and start it.
MidiHub& hub()
{
    static MidiHub* instance = [] {
        setenv("JACK_DEFAULT_SERVER", "tw-fuzz-no-server", 1);
        auto* made = new MidiHub(midi_callback);
        midiHub = made;
        return made;
    }();
    return *instance;
}

void check(MixerWindow& m)
{
    const int offset = m.monitor.bankOffset;
    if (offset < 0 || offset > m.MaxIndex())
        std::abort();
    int marks[9] = {};
    for (const slider& s : m.sliders) {
        if (s.marker < 0 || s.marker > 8 || ++marks[s.marker] > 1 + (s.marker == 0 ? 79 : 0))
            std::abort();
        for (int b = 0; b < 15; ++b)
            if (s.pos[b] < 0 || s.pos[b] > 1096 || s.pan[b] < 0 || s.pan[b] > 224)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MidiHub& h = hub();
    const int card = data[0] % 3;
    MixerWindow& m = fuzzing::mixer(card);
    gMixerWindow[card] = &m;
    gCard = (data[0] & 4) ? (card + 1) % 3 : card;
    LCDSupport = (data[0] & 8) ? 1 : 0;
    EnableMidi = 1;
    h.connected = 1;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        uint32_t word = 0;
        std::memcpy(&word, data + at, 4);
        m.midiCallback(word);
        // A returned loop probe switches the remote off: on again for the rest.
        h.connected = 1;
    }
    check(m);
    return 0;
}
