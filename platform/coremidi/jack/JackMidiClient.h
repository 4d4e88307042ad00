#pragma once
// One client of the client side on JACK: a JACK client (never a started
// server) with up to kMaxPorts MIDI ports. JACK's real-time callback only
// moves bytes between the ports and lock-free rings; the read procedures of
// the input ports run on the client's own receive thread; changes of the
// graph and the server's going away wake changeFd().
#include "coremidi/MIDIClient.h"
#include "coremidi/jack/JackEndpoints.h"
#include "coremidi/jack/MidiEventRing.h"
#include "coremidi/jack/MidiStreamParser.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tw::coremidi {

class JackMidiClient {
public:
    static constexpr int kMaxPorts = 8;

    // Null when no JACK server answers.
    static std::unique_ptr<JackMidiClient> open(const std::string& name);
    ~JackMidiClient();
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // Null while the client has no server.
    jack_client_t* jack() const { return serverGone_.load() ? nullptr : client_; }
    // A client whose server went away joins a server that runs again, with
    // its ports; tried at most twice a second. True when it has a server.
    bool revive();
    int changeFd() const { return changeFd_; }

    // The port's slot, -1 when none could be made.
    int addInput(const std::string& name, MIDIReadProc readProc, void* refCon);
    int addOutput(const std::string& name);
    // After it returns the slot's read procedure is not called again.
    void removePort(int slot);

    OSStatus connectSource(int slot, const JackEndpoint& source, void* connRefCon);
    OSStatus disconnectSource(int slot, const JackEndpoint& source);
    OSStatus send(int slot, const JackEndpoint& destination, const MIDIPacketList* pktlist);

    // Endpoints that came and went since the last call, removals first; once
    // the server is gone, the removal of every endpoint, once.
    std::vector<MIDIObjectAddRemoveNotification> takeChanges();

private:
    struct Slot {
        std::atomic<jack_port_t*> port{nullptr};
        bool used = false;
        std::string name;
        bool input = false;
        MIDIReadProc readProc = nullptr;
        void* refCon = nullptr;
        std::unique_ptr<MidiEventRing> ring;
        MidiStreamParser parser;
        std::map<jack_uuid_t, void*> sources;   // connected sources and their refCons
        std::set<jack_uuid_t> destinations;     // destinations sent to
        // Cycles left to hold what waits for a connection JACK has yet to make.
        std::atomic<int> holdCycles{0};
    };

    JackMidiClient() = default;
    // Opens the JACK client, its callbacks and the ports of the used slots.
    bool join();
    // Closes the JACK client; the slots stay.
    void leave();
    int addPort(const std::string& name, bool input);
    // The slot's port when the server is there and the port is of that kind.
    jack_port_t* portOf(int slot, bool input);
    static int processCallback(jack_nframes_t frames, void* self);
    static void shutdownCallback(void* self);
    static void portRegistrationCallback(jack_port_id_t, int, void* self);
    static void portRenameCallback(jack_port_id_t, const char*, const char*, void* self);
    int process(jack_nframes_t frames);
    void wake(int fd) const;
    void receiveLoop();
    void receive(Slot& slot);
    void waitForCycleEnd() const;

    jack_client_t* client_ = nullptr;
    std::string requestedName_;
    std::string name_; // as JACK gave it
    std::chrono::steady_clock::time_point lastRevival_{};
    std::array<Slot, kMaxPorts> slots_;
    std::atomic<bool> inProcess_{false};
    std::atomic<bool> serverGone_{false};
    bool goneReported_ = false;
    int changeFd_ = -1;
    int receiveFd_ = -1;
    int stopFd_ = -1;
    std::thread receiver_;
    // Held by the receive thread while it reads a slot; taken to change one.
    std::mutex receiveLock_;
    std::mutex sendLock_;
    std::map<jack_uuid_t, MIDIObjectAddRemoveNotification> announced_;
};

} // namespace tw::coremidi
