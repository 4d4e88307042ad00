#pragma once
// Platform-internal: how the MIDI server sees the setup that its drivers
// build, restores a stored one and hears what the sources receive. Not for
// the system's code.
#include "coremidi/MIDIDriver.h"

#include <map>
#include <string>
#include <vector>

namespace tw::coremidi {

struct EntityInfo {
    MIDIEntityRef ref = 0;
    std::string name;
    bool embedded = false;
    std::vector<MIDIEndpointRef> sources;
    std::vector<MIDIEndpointRef> destinations;
};

struct DeviceInfo {
    MIDIDeviceRef ref = 0;
    MIDIDriverRef owner = nullptr;
    // String properties by key, among them "name", "manufacturer" and "model".
    std::map<std::string, std::string> properties;
    std::vector<EntityInfo> entities;
};

// Told on the thread that changed the setup, or that received.
class SetupObserver {
public:
    virtual ~SetupObserver() = default;
    virtual void deviceAdded(MIDIDeviceRef device) = 0;
    virtual void deviceRemoved(MIDIDeviceRef device) = 0;
    virtual void propertyChanged(MIDIObjectRef object) = 0;
    virtual void received(MIDIEndpointRef source, const MIDIPacketList* pktlist) = 0;
};

// One observer at a time; nullptr removes it. The caller keeps ownership.
void setSetupObserver(SetupObserver* observer);

// The devices in the setup, in setup order.
std::vector<DeviceInfo> setupDevices();

// Adds a device as stored (properties and entities, new references) to the
// setup, owned by owner; tells no observer. Returns its reference.
MIDIDeviceRef restoreDevice(MIDIDriverRef owner, const DeviceInfo& stored);

// Empties the setup and forgets every object.
void clearSetup();

} // namespace tw::coremidi
