#pragma once
// The thread that sends what JACK brought for one destination to the driver:
// each event when it is due, those due together in one packet list, every
// Send through the gate that keeps Sends apart from the driver's changes.
// One thread per destination, so a card that takes nothing holds up only
// its own output.
#include "midiserver/DriverGate.h"
#include "midiserver/JackMidiBridge.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class MidiSender {
public:
    // Sends the list to the destination; false when nothing took it.
    using Send = std::function<bool(MIDIEndpointRef destination, const MIDIPacketList* list)>;

    MidiSender(JackMidiBridge& bridge, size_t slot, DriverGate& gate, Send send);
    // Stops the thread; waits for a Send under way to return.
    ~MidiSender();
    MidiSender(const MidiSender&) = delete;
    MidiSender& operator=(const MidiSender&) = delete;

private:
    void run();
    // Until the slot's events change, quit, or nanos pass (0: no limit).
    void waitFor(uint64_t nanos) const;
    // Fills the list with the events due by now that fit; their count.
    uint32_t collect(MIDIPacketList* list, size_t size, uint64_t now);

    JackMidiBridge& bridge_;
    const size_t slot_;
    DriverGate& gate_;
    const Send send_;
    std::vector<Byte> event_; // the sending thread's
    std::atomic<bool> quit_{false};
    const int quitFd_;
    std::thread thread_;
};
