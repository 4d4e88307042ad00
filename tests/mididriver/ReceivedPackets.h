/*
 * Observes the MIDI setup layer for as long as the object lives and stores a copy of each
 * delivered packet. Deliveries may come from a device's input thread while the test reads, so the
 * records and the list counter share one lock and readers get copies.
 */
#pragma once
// Records what the sources deliver, packet by packet, in the order of delivery.
#include "coremidi/MIDIServerSetup.h"

#include <mutex>
#include <vector>

struct ReceivedPacket {
    MIDIEndpointRef source;
    MIDITimeStamp timeStamp;
    std::vector<Byte> bytes;
    int list; // which MIDIReceived call delivered it, counted from 0
};

class ReceivedPackets : public tw::coremidi::SetupObserver {
public:
    ReceivedPackets() { tw::coremidi::setSetupObserver(this); }
    // Unregisters before the lock and the records are destroyed.
    ~ReceivedPackets() override { tw::coremidi::setSetupObserver(nullptr); }

    void deviceAdded(MIDIDeviceRef) override {}
    void deviceRemoved(MIDIDeviceRef) override {}
    void propertyChanged(MIDIObjectRef) override {}
    void received(MIDIEndpointRef source, const MIDIPacketList* list) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        const MIDIPacket* packet = list->packet;
        for (uint32_t i = 0; i < list->numPackets; ++i) {
            const Byte* data = packet->data;
            packets_.push_back({source, packet->timeStamp, std::vector<Byte>(data, data + packet->length), lists_});
            // Packets vary in length, so the next one is found from the current one, not by index.
            packet = MIDIPacketNext(packet);
        }
        ++lists_;
    }

    std::vector<ReceivedPacket> packets() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return packets_;
    }
    // The bytes of every packet in delivery order.
    std::vector<std::vector<Byte>> bytes() const
    {
        std::vector<std::vector<Byte>> all;
        // packets() takes the lock itself; holding it here as well would deadlock, as the mutex is
        // not recursive.
        for (const auto& packet : packets())
            all.push_back(packet.bytes);
        return all;
    }
    int lists() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lists_;
    }

private:
    mutable std::mutex lock_;
    std::vector<ReceivedPacket> packets_;
    int lists_ = 0;
};
