#pragma once
// A Mackie Control Universal surface on JACK: a peer whose port "out" plays
// the surface's faders, V-Pots and buttons and whose port "in" takes what
// the surface is sent into the surface's state.
#include "JackMidiPeer.h"
#include "MackieProtocol.h"

namespace tw::surface {

class JackSurface {
public:
    struct Message {
        jack_time_t time; // when it arrived, JACK's clock in microseconds
        Bytes bytes;
    };

    explicit JackSurface(const std::string& clientName) : peer_(clientName) {}

    JackMidiPeer& peer() { return peer_; }
    bool ok() const { return peer_.ok(); }
    bool serverGone() const { return peer_.serverGone(); }
    std::string inName() const { return peer_.inName(); }
    std::string outName() const { return peer_.outName(); }
    jack_time_t now() const { return peer_.now(); }

    void send(const Bytes& message) { peer_.send(message); }
    void fader(int fader, int value) { send(faderMessage(fader, value)); }
    void vpot(int vpot, int delta) { send(vpotMessage(vpot, delta)); }
    void press(int note) { send(buttonMessage(note, true)); }
    void release(int note) { send(buttonMessage(note, false)); }

    // Takes what arrived since the last call into state() and log(); returns
    // the number of messages taken.
    size_t poll();
    const SurfaceState& state() const { return state_; }
    const std::vector<Message>& log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    JackMidiPeer peer_;
    SurfaceState state_;
    std::vector<Message> log_;
};

} // namespace tw::surface
