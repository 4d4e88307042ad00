#pragma once
// The server's side of one loaded driver: restores the stored setup, starts
// and stops the driver, keeps the JACK ports in step with the setup and the
// setup file with every change, and sends what JACK brings to the driver.
// Everything but deliveries runs on the thread that created the driver.
#include "coremidi/MIDIServerSetup.h"
#include "midiserver/JackMidiBridge.h"

#include <string>
#include <utility>
#include <vector>

class MidiServer : public tw::coremidi::SetupObserver {
public:
    MidiServer(JackMidiBridge& bridge, std::string setupPath);
    ~MidiServer() override;

    // Restores stored devices for driver, publishes them and starts it.
    void start(MIDIDriverRef driver, const std::vector<tw::coremidi::DeviceInfo>& stored);
    void stop();
    // Sends the events JACK delivered to their destinations.
    void sendWaiting();

    void deviceAdded(MIDIDeviceRef device) override;
    void deviceRemoved(MIDIDeviceRef device) override;
    void propertyChanged(MIDIObjectRef object) override;
    void received(MIDIEndpointRef source, const MIDIPacketList* packetList) override;

private:
    void syncPorts();
    void save();
    void send(MIDIEndpointRef destination, const Byte* data, size_t length);

    JackMidiBridge& bridge_;
    std::string setupPath_;
    MIDIDriverRef driver_ = nullptr;
    std::vector<std::pair<MIDIEndpointRef, MIDIEndpointRef>> published_;
    std::vector<Byte> sendBuffer_;
};
