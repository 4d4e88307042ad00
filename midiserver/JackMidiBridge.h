#pragma once
// The MIDI server's JACK side: each published entity has a JACK MIDI output
// port ("... capture") for its source and an input port ("... playback") for
// its destination. The ports belong to the entity's name, not to its
// endpoints: a rebuilt setup binds the same ports to its new endpoints, and
// the connections a user made stay.
//
// JACK's real-time callback only moves bytes through lock-free rings.
// Deliveries come from the drivers' input threads; what JACK brings for a
// destination waits in the slot's outgoing ring for the thread that sends it.
// Events are placed by time: input at the frame its host time stamp gives,
// one period later; output is due one period after its frame.
#include "coremidi/MIDIServices.h"
#include "coremidi/jack/MidiEventRing.h"
#include "coremidi/jack/MidiMessages.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class JackMidiBridge {
public:
    static constexpr size_t kMaxEntities = 32;
    static constexpr size_t kNoSlot = SIZE_MAX;
    // Room for messages on their way, each way and per entity.
    static constexpr size_t kToJackBytes = 256 * 1024;
    static constexpr size_t kFromJackBytes = 64 * 1024;

    struct Ports {
        std::string capture;  // full JACK name of the source's port
        std::string playback; // of the destination's port
    };

    // What one entity lost since it was published, in messages.
    struct Losses {
        uint64_t toJack = 0;   // from the card, with no room left on the way to JACK
        uint64_t outside = 0;  // runs of data bytes from the card that belong to no message
        uint64_t fromJack = 0; // from JACK, with no room left on the way to the card
        uint64_t unsent = 0;   // for the card, which the driver did not take
        bool operator==(const Losses&) const = default;
    };

    JackMidiBridge();
    ~JackMidiBridge();
    JackMidiBridge(const JackMidiBridge&) = delete;
    JackMidiBridge& operator=(const JackMidiBridge&) = delete;

    // Connects to the JACK server (never starts one) and activates. On
    // failure error says what failed. onShutdown runs on a JACK thread when
    // the server goes away.
    bool open(const std::string& clientName, std::function<void()> onShutdown, std::string& error);
    void close();

    // Both ports of an entity, named after it; kNoSlot when they cannot be made.
    size_t publish(const std::string& name);
    // Withdraws the ports; nothing may read the slot's outgoing ring any more.
    // What still waited there counts as unsent.
    void unpublish(size_t slot);
    Ports portsOf(size_t slot) const;

    // The endpoints the slot's ports stand for; 0 for none.
    void bind(size_t slot, MIDIEndpointRef source, MIDIEndpointRef destination);
    MIDIEndpointRef destinationOf(size_t slot) const;

    // From a driver's input thread: the packets go to the source's port.
    void deliver(MIDIEndpointRef source, const MIDIPacketList* packetList);
    // Deliveries from a source that no slot stands for.
    uint64_t unboundDeliveries() const { return unbound_.load(); }

    // Events from JACK for the slot's destination, with their due host time,
    // for the one thread that sends them; readyFd becomes readable when more come.
    MidiEventRing& outgoing(size_t slot) { return *slots_[slot].fromJack; }
    int outgoingReadyFd(size_t slot) const { return slots_[slot].readyFd; }
    void countUnsent(size_t slot, uint64_t events) { slots_[slot].unsent.fetch_add(events); }

    Losses losses(size_t slot) const;

private:
    struct Slot {
        std::atomic<jack_port_t*> capture{nullptr};
        std::atomic<jack_port_t*> playback{nullptr};
        bool used = false;
        // Guarded by lock_.
        MIDIEndpointRef source = 0;
        MIDIEndpointRef destination = 0;
        MidiMessageSplitter splitter;
        std::unique_ptr<MidiEventRing> toJack;
        std::unique_ptr<MidiEventRing> fromJack;
        // The real-time thread's: bytes of toJack's head event already out.
        size_t headDone = 0;
        int readyFd = -1;
        std::atomic<uint64_t> toJackLost{0};
        std::atomic<uint64_t> outside{0};
        std::atomic<uint64_t> fromJackLost{0};
        std::atomic<uint64_t> unsent{0};
    };
    class CycleClock;

    static int processCallback(jack_nframes_t frames, void* bridge);
    static void shutdownCallback(void* bridge);
    int process(jack_nframes_t frames);
    void toJack(Slot& slot, jack_port_t* port, jack_nframes_t frames, const CycleClock& clock);
    void fromJack(Slot& slot, jack_port_t* port, jack_nframes_t frames, const CycleClock& clock);
    jack_port_t* registerPort(const std::string& name, unsigned long flags);
    void waitForCycleEnd() const;
    Slot* slotOfSource(MIDIEndpointRef source);

    jack_client_t* client_ = nullptr;
    std::function<void()> onShutdown_;
    std::array<Slot, kMaxEntities> slots_;
    // Guards the slots' endpoints and splitters against deliveries; only the
    // thread that publishes changes them.
    mutable std::mutex lock_;
    std::atomic<bool> inProcess_{false};
    std::atomic<uint64_t> unbound_{0};
};
