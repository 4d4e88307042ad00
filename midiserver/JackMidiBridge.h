#pragma once
// The MIDI server's JACK side: every published source becomes a JACK MIDI
// output port ("... capture") and every destination a JACK MIDI input port
// ("... playback"). JACK's real-time callback only moves bytes through
// lock-free rings; deliveries come from the drivers' input threads and sends
// go out on the thread that drains them.
#include "coremidi/MIDIServices.h"
#include "coremidi/jack/MidiEventRing.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class JackMidiBridge {
public:
    static constexpr size_t kMaxEntities = 32;

    struct Ports {
        std::string capture;  // full JACK name of the source's port, empty for none
        std::string playback; // of the destination's port
    };

    JackMidiBridge();
    ~JackMidiBridge();
    JackMidiBridge(const JackMidiBridge&) = delete;
    JackMidiBridge& operator=(const JackMidiBridge&) = delete;

    // Connects to the JACK server (never starts one) and activates.
    // onShutdown runs on a JACK thread when the server goes away.
    bool open(const std::string& clientName, std::function<void()> onShutdown, std::string& error);
    void close();

    // Ports for one entity, named after it; either endpoint may be 0.
    Ports publish(MIDIEndpointRef source, MIDIEndpointRef destination, const std::string& name);
    void unpublish(MIDIEndpointRef source, MIDIEndpointRef destination);
    bool isPublished(MIDIEndpointRef endpoint) const;
    Ports portsOf(MIDIEndpointRef source, MIDIEndpointRef destination) const;

    // From a driver's input thread: the packets go to the source's port.
    void deliver(MIDIEndpointRef source, const MIDIPacketList* packetList);

    // Readable while events from JACK wait to be sent.
    int sendReadyFd() const { return sendReady_; }
    // Hands every waiting event to send with its destination.
    void drainSends(const std::function<void(MIDIEndpointRef, const Byte*, size_t)>& send);

private:
    struct Slot {
        std::atomic<jack_port_t*> capture{nullptr};
        std::atomic<jack_port_t*> playback{nullptr};
        MIDIEndpointRef source = 0;
        MIDIEndpointRef destination = 0;
        std::unique_ptr<MidiEventRing> toJack;
        std::unique_ptr<MidiEventRing> fromJack;
    };

    static int processCallback(jack_nframes_t frames, void* bridge);
    static void shutdownCallback(void* bridge);
    int process(jack_nframes_t frames);
    jack_port_t* registerPort(const std::string& name, unsigned long flags);
    void waitForCycleEnd() const;
    Slot* slotOf(MIDIEndpointRef endpoint);
    const Slot* slotOf(MIDIEndpointRef endpoint) const;

    jack_client_t* client_ = nullptr;
    std::function<void()> onShutdown_;
    std::array<Slot, kMaxEntities> slots_;
    // Guards the endpoints of the slots against deliveries; only the thread
    // that publishes changes them.
    mutable std::mutex lock_;
    std::atomic<bool> inProcess_{false};
    int sendReady_ = -1;
};
