#pragma once
// One connection of a program to a card, as the simulation sees it.
#include "kdriver/sim/MidiInputQueue.h"

#include <cstdint>
#include <memory>

namespace tw::kdriver {

struct UserClient {
    uint32_t card = 0;
    uint32_t generation = 0; // the card's publication this connection belongs to
    bool midiOpen = false;
    // From OpenMidi to CloseMidi; input reaches every connection that holds one.
    std::unique_ptr<MidiInputQueue> midiQueue;
};

} // namespace tw::kdriver
