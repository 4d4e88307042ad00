#pragma once
// A JACK client with one MIDI input and one MIDI output port that records
// what arrives and plays what the test gives it.
#include "coremidi/jack/MidiEventRing.h"

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

class TestJackClient {
public:
    explicit TestJackClient(const std::string& name);
    ~TestJackClient();
    TestJackClient(const TestJackClient&) = delete;
    TestJackClient& operator=(const TestJackClient&) = delete;

    bool ok() const { return client_ != nullptr; }
    std::string inName() const;
    std::string outName() const;
    bool connect(const std::string& from, const std::string& to);
    bool portExists(const std::string& name) const;
    // Tells a port from an earlier one of the same name; 0 for none.
    uint64_t portId(const std::string& name) const;

    // Goes out as one event in the next cycle.
    void send(const std::vector<uint8_t>& event);
    // Every event received so far, in order.
    const std::vector<std::vector<uint8_t>>& received();
    // Events seen so far, and JACK's time (jack_get_time) when the last came.
    uint64_t arrivals() const { return arrivals_.load(); }
    jack_time_t lastArrival() const { return lastArrival_.load(); }

private:
    bool open(const std::string& name);
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    MidiEventRing incoming_{1 << 20};
    MidiEventRing outgoing_{1 << 16};
    std::vector<std::vector<uint8_t>> received_;
    std::atomic<uint64_t> arrivals_{0};
    std::atomic<jack_time_t> lastArrival_{0};
};
