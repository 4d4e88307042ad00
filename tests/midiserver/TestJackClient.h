#pragma once
// A JACK peer for tests: one MIDI input and one MIDI output port that record
// what arrives and play what the test gives it. Opening waits out a server
// busy with another test's clients.
#include "JackMidiPeer.h"

class TestJackClient : public JackMidiPeer {
public:
    explicit TestJackClient(const std::string& name);
};
