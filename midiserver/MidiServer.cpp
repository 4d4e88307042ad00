#include "midiserver/MidiServer.h"
#include "midiserver/StoredSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using tw::coremidi::DeviceInfo;
using tw::coremidi::EntityInfo;

MIDIEndpointRef first(const std::vector<MIDIEndpointRef>& endpoints) { return endpoints.empty() ? 0 : endpoints[0]; }

std::pair<MIDIEndpointRef, MIDIEndpointRef> endpointsOf(const EntityInfo& entity)
{
    return {first(entity.sources), first(entity.destinations)};
}

std::string deviceName(const DeviceInfo& device)
{
    auto name = device.properties.find("name");
    return name != device.properties.end() ? name->second : std::string();
}

} // namespace

MidiServer::MidiServer(JackMidiBridge& bridge, std::string setupPath)
    : bridge_(bridge), setupPath_(std::move(setupPath)),
      sendBuffer_(kMIDIPacketListHeaderSize + kMIDIPacketHeaderSize + MidiEventRing::kMaxEvent)
{
    tw::coremidi::setSetupObserver(this);
}

MidiServer::~MidiServer() { tw::coremidi::setSetupObserver(nullptr); }

void MidiServer::start(MIDIDriverRef driver, const std::vector<DeviceInfo>& stored)
{
    driver_ = driver;
    for (const DeviceInfo& device : stored)
        tw::coremidi::restoreDevice(driver, device);
    syncPorts();
    MIDIDeviceListRef list = MIDIGetDriverDeviceList(driver);
    (*driver)->Start(driver, list);
    MIDIDeviceListDispose(list);
    syncPorts();
    save();
}

void MidiServer::stop()
{
    if (!driver_)
        return;
    (*driver_)->Stop(driver_);
    save();
    driver_ = nullptr;
}

void MidiServer::syncPorts()
{
    std::vector<std::pair<MIDIEndpointRef, MIDIEndpointRef>> wanted;
    std::vector<std::string> names;
    for (const DeviceInfo& device : tw::coremidi::setupDevices())
        for (const EntityInfo& entity : device.entities) {
            wanted.push_back(endpointsOf(entity));
            names.push_back(deviceName(device) + " " + entity.name);
        }
    for (const auto& endpoints : published_)
        if (std::find(wanted.begin(), wanted.end(), endpoints) == wanted.end())
            bridge_.unpublish(endpoints.first, endpoints.second);
    published_.clear();
    for (size_t i = 0; i < wanted.size(); ++i) {
        const auto ports = bridge_.publish(wanted[i].first, wanted[i].second, names[i]);
        if (!ports.capture.empty() || !ports.playback.empty())
            published_.push_back(wanted[i]);
    }
}

void MidiServer::save()
{
    const auto stored = StoredSetup::toJson(tw::coremidi::setupDevices(), [this](const EntityInfo& entity) {
        const auto [source, destination] = endpointsOf(entity);
        const auto ports = bridge_.portsOf(source, destination);
        return std::make_pair(ports.capture, ports.playback);
    });
    std::string error;
    if (!StoredSetup::save(setupPath_, stored, error))
        std::fprintf(stderr, "tidewell-midiserver: %s\n", error.c_str());
}

void MidiServer::deviceAdded(MIDIDeviceRef)
{
    syncPorts();
    save();
}

void MidiServer::deviceRemoved(MIDIDeviceRef)
{
    syncPorts();
    save();
}

void MidiServer::propertyChanged(MIDIObjectRef) { save(); }

void MidiServer::received(MIDIEndpointRef source, const MIDIPacketList* packetList)
{
    bridge_.deliver(source, packetList);
}

void MidiServer::sendWaiting()
{
    bridge_.drainSends([this](MIDIEndpointRef destination, const Byte* data, size_t length) {
        send(destination, data, length);
    });
}

void MidiServer::send(MIDIEndpointRef destination, const Byte* data, size_t length)
{
    void* refCon1 = nullptr;
    void* refCon2 = nullptr;
    if (!driver_ || MIDIEndpointGetRefCons(destination, &refCon1, &refCon2) != noErr)
        return;
    auto* list = reinterpret_cast<MIDIPacketList*>(sendBuffer_.data());
    MIDIPacket* packet = MIDIPacketListInit(list);
    if (!MIDIPacketListAdd(list, sendBuffer_.size(), packet, MIDIGetCurrentHostTime(), length, data))
        return;
    (*driver_)->Send(driver_, list, refCon1, refCon2);
}
