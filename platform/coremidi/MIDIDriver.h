#pragma once
// The driver side: the interface through which the MIDI server runs a driver
// plug-in, the base class drivers derive from, and the calls with which a
// driver publishes its devices and delivers what they receive.
#include "coremidi/MIDIServices.h"

#include <atomic>

// Plug-in types, factories and interfaces are named by UUIDs, kept as their
// text, the form the bundle's property file uses; compared with CFEqual.
typedef CFStringRef CFUUIDRef;

typedef int32_t HRESULT;
typedef uint32_t ULONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = int32_t(0x80000004);

// The type a driver plug-in's factory serves, and its interfaces.
extern const CFUUIDRef kMIDIDriverTypeID;
extern const CFUUIDRef kMIDIDriverInterface2ID;
extern const CFUUIDRef IUnknownUUID;

struct MIDIDriverInterface;
typedef const MIDIDriverInterface** MIDIDriverRef;

// Version 2 of the driver interface, a table of entry points; each receives
// the driver reference it was reached through.
struct MIDIDriverInterface {
    void* _reserved;
    HRESULT (*QueryInterface)(void* self, CFUUIDRef iid, void** ppv);
    ULONG (*AddRef)(void* self);
    ULONG (*Release)(void* self);
    OSStatus (*FindDevices)(MIDIDriverRef self, MIDIDeviceListRef devList);
    OSStatus (*Start)(MIDIDriverRef self, MIDIDeviceListRef devList);
    OSStatus (*Stop)(MIDIDriverRef self);
    OSStatus (*Configure)(MIDIDriverRef self, MIDIDeviceRef device);
    OSStatus (*Send)(MIDIDriverRef self, const MIDIPacketList* pktlist, void* destRefCon1, void* destRefCon2);
    OSStatus (*EnableSource)(MIDIDriverRef self, MIDIEndpointRef src, Boolean enabled);
    OSStatus (*Flush)(MIDIDriverRef self, MIDIEndpointRef dest, void* destRefCon1, void* destRefCon2);
    OSStatus (*Monitor)(MIDIDriverRef self, MIDIEndpointRef dest, const MIDIPacketList* pktlist);
};

// Base of driver objects: the interface table, reference counting (the last
// Release deletes the object) and the count of live instances per factory.
// The operations a driver does not override answer noErr.
class MIDIDriver {
public:
    explicit MIDIDriver(CFUUIDRef factoryID);
    virtual ~MIDIDriver();
    MIDIDriver(const MIDIDriver&) = delete;
    MIDIDriver& operator=(const MIDIDriver&) = delete;

    virtual OSStatus FindDevices(MIDIDeviceListRef devList);
    virtual OSStatus Start(MIDIDeviceListRef devList);
    virtual OSStatus Stop();
    virtual OSStatus Configure(MIDIDeviceRef device);
    virtual OSStatus Send(const MIDIPacketList* pktlist, void* destRefCon1, void* destRefCon2);
    virtual OSStatus EnableSource(MIDIEndpointRef src, Boolean enabled);
    virtual OSStatus Flush(MIDIEndpointRef dest, void* destRefCon1, void* destRefCon2);
    virtual OSStatus Monitor(MIDIEndpointRef dest, const MIDIPacketList* pktlist);

    // The reference the server knows this driver by.
    MIDIDriverRef Self() { return &mInterface.table; }
    // The driver behind a reference.
    static MIDIDriver* From(MIDIDriverRef ref);

    ULONG AddRef();
    ULONG Release();

private:
    // The table pointer comes first so that a reference leads back here.
    struct Interface {
        const MIDIDriverInterface* table;
        MIDIDriver* driver;
    };
    Interface mInterface;
    CFUUIDRef mFactoryID;
    std::atomic<ULONG> mRefCount{1};
};

// Live driver objects made by the factory with this identifier; a bundle may
// only be unloaded when none is left.
int MIDIDriverInstanceCount(CFUUIDRef factoryID);

// Calls a driver makes on the server.
OSStatus MIDIDeviceCreate(MIDIDriverRef owner, CFStringRef name, CFStringRef manufacturer, CFStringRef model,
                          MIDIDeviceRef* outDevice);
OSStatus MIDIDeviceAddEntity(MIDIDeviceRef device, CFStringRef name, Boolean embedded,
                             ItemCount numSourceEndpoints, ItemCount numDestinationEndpoints,
                             MIDIEntityRef* newEntity);
OSStatus MIDISetupAddDevice(MIDIDeviceRef device);
// Takes the device out of the setup and disposes of it.
OSStatus MIDISetupRemoveDevice(MIDIDeviceRef device);
// The devices of this driver in the current setup, in setup order; the caller
// disposes of the list.
MIDIDeviceListRef MIDIGetDriverDeviceList(MIDIDriverRef driver);
// Delivers what a source received; the list is only read during the call.
OSStatus MIDIReceived(MIDIEndpointRef src, const MIDIPacketList* pktlist);
