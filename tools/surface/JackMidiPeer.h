#pragma once
// A JACK client with one MIDI input port "in" and one MIDI output port
// "out": it keeps every event that arrives, with the JACK time of the cycle
// that took it, and plays what it is given. The real-time callback only moves
// bytes through rings.
#include "coremidi/jack/MidiEventRing.h"

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

class JackMidiPeer {
public:
    // Opens at once; ok() tells whether a server took it.
    explicit JackMidiPeer(const std::string& name);
    ~JackMidiPeer();
    JackMidiPeer(const JackMidiPeer&) = delete;
    JackMidiPeer& operator=(const JackMidiPeer&) = delete;

    bool ok() const { return client_ != nullptr; }
    // The JACK server went away; nothing comes or goes any more.
    bool serverGone() const { return serverGone_.load(); }
    // Full JACK names of the ports.
    std::string inName() const;
    std::string outName() const;
    jack_time_t now() const { return jack_get_time(); }
    bool connect(const std::string& from, const std::string& to);
    bool portExists(const std::string& name) const;
    // Tells a port from an earlier one of the same name; 0 for none.
    uint64_t portId(const std::string& name) const;

    // Goes out as one event in the next cycle.
    void send(const std::vector<uint8_t>& event);
    // Every event received so far, in order, and when each came (JACK's
    // clock, microseconds): when its cycle ran, and the time of its frame.
    const std::vector<std::vector<uint8_t>>& received();
    const std::vector<jack_time_t>& arrivalTimes();
    const std::vector<jack_time_t>& frameTimes();
    // Forgets what was received so far.
    void clearReceived();
    // Events seen so far, and JACK's time (jack_get_time) when the last came;
    // safe to read while events arrive.
    uint64_t arrivals() const { return arrivals_.load(); }
    jack_time_t lastArrival() const { return lastArrival_.load(); }

protected:
    JackMidiPeer() = default;
    bool open(const std::string& name);

private:
    static int process(jack_nframes_t frames, void* self);
    void take();

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    MidiEventRing incoming_{1 << 20};
    MidiEventRing outgoing_{1 << 16};
    std::vector<std::vector<uint8_t>> received_;
    std::vector<jack_time_t> times_;
    std::vector<jack_time_t> frameTimes_;
    uint8_t stamped_[MidiEventRing::kMaxEvent]; // the real-time thread's
    std::atomic<uint64_t> arrivals_{0};
    std::atomic<jack_time_t> lastArrival_{0};
    std::atomic<bool> serverGone_{false};
};
