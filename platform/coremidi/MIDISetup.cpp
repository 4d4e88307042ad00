/*
 * Keeps the MIDI setup in memory as devices, entities and endpoints, and answers the C calls that
 * build, query and dismantle it. Objects sit in one map and name their parents and children by
 * reference number instead of by pointer. One mutex guards that map and the list of devices in the
 * setup. A device is created first, can then be given entities, and is seen by others once it is
 * added to the setup. The observer is called with the mutex released, so it can read the state it
 * is told about.
 */
#include "coremidi/MIDIEndpoints.h"
#include "coremidi/MIDIServerSetup.h"

#include <algorithm>
#include <atomic>
#include <mutex>

struct OpaqueMIDIDeviceList {
    std::vector<MIDIDeviceRef> devices;
};

const CFStringRef kMIDIPropertyName = CFSTR("name");
const CFStringRef kMIDIPropertyManufacturer = CFSTR("manufacturer");
const CFStringRef kMIDIPropertyModel = CFSTR("model");

namespace {

enum class Kind { device, entity, source, destination };

// Devices, entities and endpoints alike; children are entities of a device
// or endpoints of an entity.
struct Object {
    Kind kind = Kind::device;
    MIDIObjectRef parent = 0;
    MIDIDriverRef owner = nullptr;
    bool embedded = false;
    void* refCon1 = nullptr;
    void* refCon2 = nullptr;
    std::map<std::string, std::string> properties;
    std::vector<MIDIObjectRef> sources;
    std::vector<MIDIObjectRef> destinations;
    std::vector<MIDIObjectRef> entities;
};

// The lock has to be held to use the other members. A number in setup also has an entry in
// objects, which is why the loops over setup can use operator[]; removal therefore takes the
// number out of setup before the object is destroyed.
struct Store {
    std::mutex lock;
    // Not reset even by clearSetup, so an old reference does not come to mean a newer object.
    // Starting above 0 leaves 0 free to mean "none".
    MIDIObjectRef nextRef = 0x10000;
    std::map<MIDIObjectRef, Object> objects;
    std::vector<MIDIDeviceRef> setup;
};

Store& store()
{
    // Never destroyed: drivers may still call in while statics go away.
    static Store* instance = new Store;
    return *instance;
}

// Atomic because it is read outside the store's lock. The pointer is not owned.
std::atomic<tw::coremidi::SetupObserver*> gObserver{nullptr};

// A number of another kind counts as not found. The pointer may be used only while the lock is
// held and the object is still in the map.
Object* find(Store& s, MIDIObjectRef ref, Kind kind)
{
    auto it = s.objects.find(ref);
    return it != s.objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

Object* findEndpoint(Store& s, MIDIObjectRef ref)
{
    Object* object = find(s, ref, Kind::destination);
    return object ? object : find(s, ref, Kind::source);
}

// Does not link the new object into its parent's list; addEntity does that. Like the other helpers
// that take a Store, it expects the caller to hold the lock.
MIDIObjectRef create(Store& s, Object object)
{
    MIDIObjectRef ref = s.nextRef++;
    s.objects.emplace(ref, std::move(object));
    return ref;
}

Object endpointOf(MIDIEntityRef entity, Kind kind)
{
    Object endpoint;
    endpoint.kind = kind;
    endpoint.parent = entity;
    return endpoint;
}

// The device has to exist, because operator[] would otherwise make an empty one under that number.
MIDIEntityRef addEntity(Store& s, MIDIDeviceRef deviceRef, const std::string& name, bool embedded,
                        ItemCount sources, ItemCount destinations)
{
    Object entity;
    entity.kind = Kind::entity;
    entity.parent = deviceRef;
    entity.embedded = embedded;
    entity.properties["name"] = name;
    MIDIEntityRef ref = create(s, std::move(entity));
    // create() inserts into the map while the entity's record is in use, which works because
    // std::map keeps references to its elements valid on insertion. With 2 sources and 1
    // destination, entity 65537 gets sources 65538 and 65539 and destination 65540.
    for (ItemCount i = 0; i < sources; ++i)
        s.objects[ref].sources.push_back(create(s, endpointOf(ref, Kind::source)));
    for (ItemCount i = 0; i < destinations; ++i)
        s.objects[ref].destinations.push_back(create(s, endpointOf(ref, Kind::destination)));
    s.objects[deviceRef].entities.push_back(ref);
    return ref;
}

// Goes down from a device through its entities to their endpoints. It does not touch setup or the
// parent's list, so the caller has to see to those.
void destroy(Store& s, MIDIObjectRef ref)
{
    auto it = s.objects.find(ref);
    if (it == s.objects.end())
        return;
    // Moved out first, so that the child lists outlive the map entry while the recursion erases
    // more entries.
    Object object = std::move(it->second);
    s.objects.erase(it);
    for (auto* children : {&object.entities, &object.sources, &object.destinations})
        for (MIDIObjectRef child : *children)
            destroy(s, child);
}

MIDIEndpointRef child(const std::vector<MIDIObjectRef>& list, ItemCount index)
{
    return index < list.size() ? list[index] : 0;
}

// A copy of one list of an object's children; empty when there is no such object.
std::vector<MIDIObjectRef> children(MIDIObjectRef ref, Kind kind, std::vector<MIDIObjectRef> Object::*list)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const Object* object = find(s, ref, kind);
    return object ? object->*list : std::vector<MIDIObjectRef>();
}

tw::coremidi::DeviceInfo describe(Store& s, MIDIDeviceRef ref)
{
    const Object& device = s.objects[ref];
    tw::coremidi::DeviceInfo info{ref, device.owner, device.properties, {}};
    for (MIDIEntityRef entityRef : device.entities) {
        const Object& entity = s.objects[entityRef];
        auto name = entity.properties.find("name");
        info.entities.push_back({entityRef, name != entity.properties.end() ? name->second : std::string(),
                                 entity.embedded, entity.sources, entity.destinations});
    }
    return info;
}

} // namespace

// On success the caller owns the created string and has to release it. On failure *str is left as
// it was.
OSStatus MIDIObjectGetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef* str)
{
    if (!propertyID || !str)
        return kMIDIUnknownProperty;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string& key = tw::utf8(propertyID);
    // Endpoints without a name of their own go by their entity's.
    for (MIDIObjectRef ref = obj; ref != 0;) {
        auto it = s.objects.find(ref);
        // A missing starting object is an error of its own, while a missing parent only means that
        // no name was found.
        if (it == s.objects.end())
            return ref == obj ? kMIDIObjectNotFound : kMIDIUnknownProperty;
        auto value = it->second.properties.find(key);
        if (value != it->second.properties.end()) {
            *str = CFStringCreateWithCString(kCFAllocatorDefault, value->second.c_str(), kCFStringEncodingUTF8);
            return noErr;
        }
        const bool endpoint = it->second.kind == Kind::source || it->second.kind == Kind::destination;
        // Climbs one step at most: an endpoint asked for "name" tries its entity, and an entity or
        // an endpoint with parent 0 ends the loop.
        ref = endpoint && key == "name" ? it->second.parent : 0;
    }
    return kMIDIUnknownProperty;
}

OSStatus MIDIObjectSetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef str)
{
    if (!propertyID || !str)
        return kMIDIUnknownProperty;
    {
        Store& s = store();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.objects.find(obj);
        if (it == s.objects.end())
            return kMIDIObjectNotFound;
        it->second.properties[tw::utf8(propertyID)] = tw::utf8(str);
    }
    // The lock is released by now, because an observer that reads the setup takes it again and a
    // std::mutex cannot be locked twice by one thread.
    if (auto* observer = gObserver.load())
        observer->propertyChanged(obj);
    return noErr;
}

ItemCount MIDIDeviceGetNumberOfEntities(MIDIDeviceRef device)
{
    return ItemCount(children(device, Kind::device, &Object::entities).size());
}

MIDIEntityRef MIDIDeviceGetEntity(MIDIDeviceRef device, ItemCount entityIndex0)
{
    return child(children(device, Kind::device, &Object::entities), entityIndex0);
}

ItemCount MIDIEntityGetNumberOfSources(MIDIEntityRef entity)
{
    return ItemCount(children(entity, Kind::entity, &Object::sources).size());
}

MIDIEndpointRef MIDIEntityGetSource(MIDIEntityRef entity, ItemCount sourceIndex0)
{
    return child(children(entity, Kind::entity, &Object::sources), sourceIndex0);
}

ItemCount MIDIEntityGetNumberOfDestinations(MIDIEntityRef entity)
{
    return ItemCount(children(entity, Kind::entity, &Object::destinations).size());
}

MIDIEndpointRef MIDIEntityGetDestination(MIDIEntityRef entity, ItemCount destIndex0)
{
    return child(children(entity, Kind::entity, &Object::destinations), destIndex0);
}

// Accepts sources and destinations alike, while the number of a device or entity gives
// kMIDIUnknownEndpoint. The pointers are stored and handed back without being followed.
OSStatus MIDIEndpointSetRefCons(MIDIEndpointRef endpt, void* ref1, void* ref2)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    Object* object = findEndpoint(s, endpt);
    if (!object)
        return kMIDIUnknownEndpoint;
    object->refCon1 = ref1;
    object->refCon2 = ref2;
    return noErr;
}

OSStatus MIDIEndpointGetRefCons(MIDIEndpointRef endpt, void** ref1, void** ref2)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const Object* object = findEndpoint(s, endpt);
    if (!object)
        return kMIDIUnknownEndpoint;
    if (ref1)
        *ref1 = object->refCon1;
    if (ref2)
        *ref2 = object->refCon2;
    return noErr;
}

ItemCount MIDIDeviceListGetNumberOfDevices(MIDIDeviceListRef devList)
{
    return devList ? ItemCount(devList->devices.size()) : 0;
}

MIDIDeviceRef MIDIDeviceListGetDevice(MIDIDeviceListRef devList, ItemCount index0)
{
    return devList ? child(devList->devices, index0) : 0;
}

OSStatus MIDIDeviceListDispose(MIDIDeviceListRef devList)
{
    delete devList;
    return noErr;
}

// The device gets its number here but stays out of setupDevices() and the driver lists until
// MIDISetupAddDevice is called.
OSStatus MIDIDeviceCreate(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer, CFStringRef model,
                          MIDIDeviceRef* outDevice)
{
    if (!outDevice)
        return kMIDIUnknownProperty;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    Object device;
    device.owner = owner;
    device.properties["name"] = tw::utf8(name);
    device.properties["manufacturer"] = tw::utf8(manufacturer);
    device.properties["model"] = tw::utf8(model);
    *outDevice = create(s, std::move(device));
    return noErr;
}

OSStatus MIDIDeviceAddEntity(MIDIDeviceRef device, CFStringRef name, Boolean embedded,
                             ItemCount numSourceEndpoints, ItemCount numDestinationEndpoints,
                             MIDIEntityRef* newEntity)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!find(s, device, Kind::device))
        return kMIDIObjectNotFound;
    MIDIEntityRef entity = addEntity(s, device, tw::utf8(name), embedded, numSourceEndpoints,
                                     numDestinationEndpoints);
    if (newEntity)
        *newEntity = entity;
    return noErr;
}

OSStatus MIDISetupAddDevice(MIDIDeviceRef device)
{
    {
        Store& s = store();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!find(s, device, Kind::device))
            return kMIDIObjectNotFound;
        // Adding a device twice succeeds without a second entry or a second notice.
        if (std::find(s.setup.begin(), s.setup.end(), device) != s.setup.end())
            return noErr;
        s.setup.push_back(device);
    }
    if (auto* observer = gObserver.load())
        observer->deviceAdded(device);
    return noErr;
}

// Works in three steps: the device leaves the list under the lock, the observer is told with the
// lock free, and the objects are destroyed under the lock again. A device that was created but not
// added is destroyed without a notice.
OSStatus MIDISetupRemoveDevice(MIDIDeviceRef device)
{
    bool wasInSetup = false;
    {
        Store& s = store();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!find(s, device, Kind::device))
            return kMIDIObjectNotFound;
        auto it = std::find(s.setup.begin(), s.setup.end(), device);
        wasInSetup = it != s.setup.end();
        if (wasInSetup)
            s.setup.erase(it);
    }
    // The observer still finds the device's endpoints while it is told.
    if (wasInSetup)
        if (auto* observer = gObserver.load())
            observer->deviceRemoved(device);
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // A number that is already gone is ignored, so it does no harm if the device disappeared while
    // the lock was free.
    destroy(s, device);
    return noErr;
}

// The caller gets a new list, to be freed with MIDIDeviceListDispose. It may be empty, keeps the
// order of the setup and does not follow later changes.
MIDIDeviceListRef MIDIGetDriverDeviceList(MIDIDriverRef driver)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* list = new OpaqueMIDIDeviceList;
    for (MIDIDeviceRef device : s.setup)
        if (s.objects[device].owner == driver)
            list->devices.push_back(device);
    return list;
}

// Hands the packets on in the calling thread, without the store's lock and without looking src up.
// With no observer set they are dropped and the call still succeeds.
OSStatus MIDIReceived(MIDIEndpointRef src, const MIDIPacketList* pktlist)
{
    if (!pktlist)
        return kMIDIUnknownEndpoint;
    if (auto* observer = gObserver.load())
        observer->received(src, pktlist);
    return noErr;
}

namespace tw::coremidi {

void setSetupObserver(SetupObserver* observer) { gObserver.store(observer); }

std::vector<DeviceInfo> setupDevices()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<DeviceInfo> devices;
    for (MIDIDeviceRef device : s.setup)
        devices.push_back(describe(s, device));
    return devices;
}

// Builds the device under new numbers. The stored references and owner are not used, and of the
// stored endpoints only the count matters: an entity with 2 stored sources gets 2 fresh ones. The
// device joins the setup directly, without a notice to the observer.
MIDIDeviceRef restoreDevice(MIDIDriverRef owner, const DeviceInfo& stored)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    Object device;
    device.owner = owner;
    device.properties = stored.properties;
    MIDIDeviceRef ref = create(s, std::move(device));
    for (const EntityInfo& entity : stored.entities)
        addEntity(s, ref, entity.name, entity.embedded, ItemCount(entity.sources.size()),
                  ItemCount(entity.destinations.size()));
    s.setup.push_back(ref);
    return ref;
}

// Also drops devices that were not added to the setup and endpoints made by createEndpoint, and
// does so without a notice.
void clearSetup()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.objects.clear();
    s.setup.clear();
}

MIDIEndpointRef createEndpoint(bool source, const std::map<std::string, std::string>& properties)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Parent 0 marks an endpoint that stands alone, which is what disposeEndpoint looks for.
    Object endpoint = endpointOf(0, source ? Kind::source : Kind::destination);
    endpoint.properties = properties;
    return create(s, std::move(endpoint));
}

void disposeEndpoint(MIDIEndpointRef endpoint)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // An endpoint of an entity is left alone, since erasing it here would leave its number in the
    // entity's list.
    if (Object* object = findEndpoint(s, endpoint); object && object->parent == 0)
        s.objects.erase(endpoint);
}

} // namespace tw::coremidi
