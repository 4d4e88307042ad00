/*
 * Ties one driver to its JACK ports. The driver's Start, Stop and run-loop sources run inside
 * gate_; observer calls that come meanwhile set changed_ and bind or unbind entities, and after
 * Start or a source settle() completes the ports and stores the setup. Input goes from received()
 * to the bridge, while output comes from each entity's MidiSender through send() to the driver. An
 * entity outlives its device until settle(), so a rebuilt device of the same name takes over its
 * slot.
 */
#include "midiserver/MidiServer.h"
#include "corefoundation/RunLoopSource.h"
#include "deviceif/DriverInterface.h"
#include "iokit/CallRefusal.h"
#include "midiserver/StoredSetup.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using tw::coremidi::DeviceInfo;
using tw::coremidi::EntityInfo;

constexpr const char* kProgram = "tidewell-midiserver";

MIDIEndpointRef first(const std::vector<MIDIEndpointRef>& endpoints) { return endpoints.empty() ? 0 : endpoints[0]; }

// The key that finds an entity's ports again after a rebuild. A device without a name property
// still gives a name, the entity's with a leading space.
std::string entityName(const DeviceInfo& device, const EntityInfo& entity)
{
    auto name = device.properties.find("name");
    return (name != device.properties.end() ? name->second : std::string()) + " " + entity.name;
}

void refuseOutput(bool refused) { tw::iokit::refuseCalls(kSelWriteMidiData, refused); }

void reportCount(const std::string& port, uint64_t now, uint64_t before, const char* what)
{
    if (now > before)
        std::fprintf(stderr, "%s: %s: %s: %llu\n", kProgram, port.c_str(), what,
                     static_cast<unsigned long long>(now - before));
}

} // namespace

MidiServer::MidiServer(JackMidiBridge& bridge, std::string setupPath)
    : bridge_(bridge), setupPath_(std::move(setupPath)), gate_(kSendGrace, refuseOutput)
{
    tw::coremidi::setSetupObserver(this);
}

MidiServer::~MidiServer()
{
    stop();
    tw::coremidi::setSetupObserver(nullptr);
}

void MidiServer::start(MIDIDriverRef driver, const std::vector<DeviceInfo>& stored)
{
    driver_ = driver;
    for (const DeviceInfo& device : stored)
        tw::coremidi::restoreDevice(driver, device);
    // Set by hand so that settle() runs even if restoring and Start report no change; restored
    // devices could otherwise be left without ports.
    changed_ = true;
    change([this] {
        MIDIDeviceListRef list = MIDIGetDriverDeviceList(driver_);
        (*driver_)->Start(driver_, list);
        MIDIDeviceListDispose(list);
    });
}

void MidiServer::stop()
{
    if (!driver_)
        return;
    // The setup stays as the driver left it, to be stored with its ports'
    // names; the ports go with the server, and what still waited for a card
    // counts as not sent.
    gate_.change([this] {
        // The senders' threads end before Stop, so none can call Send on a stopped driver. save()
        // comes before withdraw() because it asks the bridge for the port names of slots still
        // published.
        for (auto& entity : entities_)
            entity->sender.reset();
        (*driver_)->Stop(driver_);
        save();
        for (auto& entity : entities_)
            withdraw(*entity);
        entities_.clear();
    });
    driver_ = nullptr;
}

void MidiServer::perform(CFRunLoopSourceRef source)
{
    change([source] { tw::performRunLoopSource(source); });
}

// Ports and senders change with the setup, while no Send runs.
void MidiServer::change(const std::function<void()>& change)
{
    gate_.change([&] {
        change();
        if (changed_)
            settle();
    });
}

void MidiServer::bindDevice(const DeviceInfo& device)
{
    for (const EntityInfo& info : device.entities) {
        const std::string name = entityName(device, info);
        // Only an entity without a device may be taken over. Two cards of the same name therefore
        // get a slot each: the second finds the first's entity already bound and publishes anew.
        auto found = std::find_if(entities_.begin(), entities_.end(), [&](const auto& entity) {
            return entity->device == 0 && entity->name == name;
        });
        if (found == entities_.end()) {
            const size_t slot = bridge_.publish(name);
            if (slot == JackMidiBridge::kNoSlot) {
                std::fprintf(stderr, "%s: no JACK ports for \"%s\"\n", kProgram, name.c_str());
                continue;
            }
            auto entity = std::make_unique<Entity>();
            entity->name = name;
            entity->slot = slot;
            entity->sender = std::make_unique<MidiSender>(
                bridge_, slot, gate_, [this](MIDIEndpointRef destination, const MIDIPacketList* list) {
                    return send(destination, list);
                });
            found = entities_.insert(entities_.end(), std::move(entity));
        }
        (*found)->device = device.ref;
        bridge_.bind((*found)->slot, first(info.sources), first(info.destinations));
    }
}

// Entities of devices that came without being told (a stored setup bound
// again) get their ports; ports whose entity is gone go.
void MidiServer::settle()
{
    changed_ = false;
    // A device with any bound entity counts as done. Binding comes before the sweep below, so an
    // unclaimed entity has its last chance to be taken over by name.
    for (const DeviceInfo& device : tw::coremidi::setupDevices())
        if (std::none_of(entities_.begin(), entities_.end(),
                         [&](const auto& entity) { return entity->device == device.ref; }))
            bindDevice(device);
    for (auto it = entities_.begin(); it != entities_.end();) {
        if ((*it)->device == 0) {
            withdraw(**it);
            it = entities_.erase(it);
        } else {
            ++it;
        }
    }
    save();
}

void MidiServer::withdraw(Entity& entity)
{
    // The order matters: the sender's thread reads the slot's outgoing ring and must be gone
    // before unpublish(), which counts what still waited as unsent, and only then does report()
    // see the final figures.
    entity.sender.reset();
    bridge_.unpublish(entity.slot);
    report(entity);
}

void MidiServer::save()
{
    if (setupPath_.empty())
        return;
    const std::vector<DeviceInfo> devices = tw::coremidi::setupDevices();
    std::map<MIDIEntityRef, JackMidiBridge::Ports> ports;
    for (const DeviceInfo& device : devices)
        for (const EntityInfo& info : device.entities)
            for (const auto& entity : entities_)
                if (entity->device == device.ref && entity->name == entityName(device, info))
                    ports[info.ref] = bridge_.portsOf(entity->slot);
    const auto stored = StoredSetup::toJson(devices, [&](const EntityInfo& info) {
        // An entity that got no ports has no entry; operator[] then makes one with empty strings,
        // so it is stored with empty names.
        const JackMidiBridge::Ports& named = ports[info.ref];
        return std::make_pair(named.capture, named.playback);
    });
    std::string error;
    if (!StoredSetup::save(setupPath_, stored, error))
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
}

void MidiServer::deviceAdded(MIDIDeviceRef device)
{
    changed_ = true;
    // Bound at once: the driver starts its input right after building the setup.
    for (const DeviceInfo& info : tw::coremidi::setupDevices())
        if (info.ref == device)
            bindDevice(info);
}

void MidiServer::deviceRemoved(MIDIDeviceRef device)
{
    changed_ = true;
    for (auto& entity : entities_)
        if (entity->device == device) {
            // Only marked as free, with its sender and ports kept: if the driver adds a device of
            // the same name before settle(), bindDevice() reuses the slot and the JACK connections
            // stay.
            entity->device = 0;
            bridge_.bind(entity->slot, 0, 0);
        }
}

void MidiServer::propertyChanged(MIDIObjectRef) { changed_ = true; }

void MidiServer::received(MIDIEndpointRef source, const MIDIPacketList* packetList)
{
    bridge_.deliver(source, packetList);
}

bool MidiServer::send(MIDIEndpointRef destination, const MIDIPacketList* list)
{
    void* refCon1 = nullptr;
    void* refCon2 = nullptr;
    // False makes the sender count its events as unsent. True says only that the driver's Send was
    // called, as its result is not looked at.
    if (!driver_ || list->numPackets == 0 || MIDIEndpointGetRefCons(destination, &refCon1, &refCon2) != noErr)
        return false;
    (*driver_)->Send(driver_, list, refCon1, refCon2);
    return true;
}

void MidiServer::report(Entity& entity)
{
    const JackMidiBridge::Losses now = bridge_.losses(entity.slot);
    // A reference into entity.reported, so that is overwritten only after all four lines are out.
    // Counts run from publishing: 5 reported and 8 now prints 3.
    const JackMidiBridge::Losses& before = entity.reported;
    reportCount(entity.name, now.toJack, before.toJack, "messages from the card lost, no room on the way to JACK");
    reportCount(entity.name, now.outside, before.outside, "runs of data bytes from the card outside any message");
    reportCount(entity.name, now.fromJack, before.fromJack, "messages from JACK lost, no room on the way to the card");
    reportCount(entity.name, now.unsent, before.unsent, "messages for the card not sent");
    entity.reported = now;
}

void MidiServer::reportLosses()
{
    for (auto& entity : entities_)
        report(*entity);
    const uint64_t unbound = bridge_.unboundDeliveries();
    if (unbound > unboundReported_)
        std::fprintf(stderr, "%s: deliveries from sources without ports: %llu\n", kProgram,
                     static_cast<unsigned long long>(unbound - unboundReported_));
    unboundReported_ = unbound;
}
