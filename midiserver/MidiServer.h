#pragma once
// The server's side of one loaded driver: restores the stored setup, starts
// and stops the driver, runs the driver's run-loop sources (its device watch
// rebuilds it there), keeps the JACK ports in step with the setup and the
// setup file with every change, and hands what JACK brings to the driver.
//
// Start, Stop and whatever a source does run on the thread that created the
// driver; Sends run on one thread per destination. The gate keeps the two
// apart, as the driver needs: its rebuilds replace what a Send uses.
#include "coremidi/MIDIServerSetup.h"
#include "corefoundation/CFRunLoop.h"
#include "midiserver/DriverGate.h"
#include "midiserver/JackMidiBridge.h"
#include "midiserver/MidiSender.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MidiServer : public tw::coremidi::SetupObserver {
public:
    // A Send that the driver holds up longer is cut short before a change.
    static constexpr std::chrono::milliseconds kSendGrace{200};

    // An empty setupPath keeps no setup file.
    MidiServer(JackMidiBridge& bridge, std::string setupPath);
    ~MidiServer() override;

    // Restores stored devices for driver, starts it and publishes its ports.
    void start(MIDIDriverRef driver, const std::vector<tw::coremidi::DeviceInfo>& stored);
    void stop();
    // Runs one of the driver's run-loop sources, which may rebuild the setup.
    void perform(CFRunLoopSourceRef source);
    // Says on standard error what was lost since the last report.
    void reportLosses();

    void deviceAdded(MIDIDeviceRef device) override;
    void deviceRemoved(MIDIDeviceRef device) override;
    void propertyChanged(MIDIObjectRef object) override;
    void received(MIDIEndpointRef source, const MIDIPacketList* packetList) override;

private:
    // The JACK ports of one entity of the setup, by its name.
    struct Entity {
        std::string name;
        size_t slot = JackMidiBridge::kNoSlot;
        MIDIDeviceRef device = 0; // 0 while no device of the setup has it
        std::unique_ptr<MidiSender> sender;
        JackMidiBridge::Losses reported;
    };

    // change runs alone, then the ports and the stored setup follow the setup.
    void change(const std::function<void()>& change);
    void bindDevice(const tw::coremidi::DeviceInfo& device);
    void settle();
    void withdraw(Entity& entity);
    void report(Entity& entity);
    void save();
    bool send(MIDIEndpointRef destination, const MIDIPacketList* list);

    JackMidiBridge& bridge_;
    std::string setupPath_;
    DriverGate gate_;
    MIDIDriverRef driver_ = nullptr;
    // On the driver's thread only.
    std::vector<std::unique_ptr<Entity>> entities_;
    bool changed_ = false;
    uint64_t unboundReported_ = 0;
};
