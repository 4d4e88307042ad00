/*
 * Connects the C table of entry points to the virtual methods of MIDIDriver. A call comes in with
 * a driver reference, From turns it back into the object, and the method of the derived class
 * runs. One constant table serves all drivers. Construction and destruction also keep a count per
 * factory, shared by all threads under one lock.
 */
#include "coremidi/MIDIDriver.h"

#include <map>
#include <mutex>
#include <string>

const CFUUIDRef kMIDIDriverTypeID = CFSTR("F1BD3DD9-8D91-43C4-B107-D7B1CE56C123");
const CFUUIDRef kMIDIDriverInterface2ID = CFSTR("D2ED99D7-5E3B-43D7-965B-15B51AB7E398");
const CFUUIDRef IUnknownUUID = CFSTR("3ACD18DE-2A39-47CB-948D-1B0D0BD028CA");

namespace {

struct InstanceCounts {
    std::mutex lock;
    std::map<std::string, int> byFactory;
};

// The counts are never deleted, so a driver destroyed late in program exit can still reach them.
InstanceCounts& instanceCounts()
{
    static InstanceCounts* counts = new InstanceCounts;
    return *counts;
}

// The key is the identifier's text, not its pointer, so equal strings from different places share
// one count.
void countInstance(CFUUIDRef factoryID, int change)
{
    InstanceCounts& counts = instanceCounts();
    std::lock_guard<std::mutex> guard(counts.lock);
    counts.byFactory[tw::utf8(factoryID)] += change;
}

MIDIDriver* driverOf(void* self) { return MIDIDriver::From(static_cast<MIDIDriverRef>(self)); }

// Success hands out the same pointer for both interfaces with one more reference, which the caller
// must release. An unknown interface sets the result to null and adds none.
HRESULT queryInterface(void* self, CFUUIDRef iid, void** ppv)
{
    if (!ppv)
        return E_NOINTERFACE;
    if (CFEqual(iid, kMIDIDriverInterface2ID) || CFEqual(iid, IUnknownUUID)) {
        driverOf(self)->AddRef();
        *ppv = self;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG addRef(void* self) { return driverOf(self)->AddRef(); }
ULONG release(void* self) { return driverOf(self)->Release(); }

OSStatus findDevices(MIDIDriverRef self, MIDIDeviceListRef devList)
{
    return MIDIDriver::From(self)->FindDevices(devList);
}
OSStatus start(MIDIDriverRef self, MIDIDeviceListRef devList) { return MIDIDriver::From(self)->Start(devList); }
OSStatus stop(MIDIDriverRef self) { return MIDIDriver::From(self)->Stop(); }
OSStatus configure(MIDIDriverRef self, MIDIDeviceRef device) { return MIDIDriver::From(self)->Configure(device); }
OSStatus send(MIDIDriverRef self, const MIDIPacketList* pktlist, void* refCon1, void* refCon2)
{
    return MIDIDriver::From(self)->Send(pktlist, refCon1, refCon2);
}
OSStatus enableSource(MIDIDriverRef self, MIDIEndpointRef src, Boolean enabled)
{
    return MIDIDriver::From(self)->EnableSource(src, enabled);
}
OSStatus flush(MIDIDriverRef self, MIDIEndpointRef dest, void* refCon1, void* refCon2)
{
    return MIDIDriver::From(self)->Flush(dest, refCon1, refCon2);
}
OSStatus monitor(MIDIDriverRef self, MIDIEndpointRef dest, const MIDIPacketList* pktlist)
{
    return MIDIDriver::From(self)->Monitor(dest, pktlist);
}

// The entries are matched by position, so their order must follow the fields of
// MIDIDriverInterface.
const MIDIDriverInterface kInterface = {
    nullptr, queryInterface, addRef, release, findDevices, start, stop, configure, send, enableSource, flush,
    monitor,
};

} // namespace

// The object starts with one reference, owned by its creator. The identifier is retained because
// the destructor needs it again.
MIDIDriver::MIDIDriver(CFUUIDRef factoryID)
    : mInterface{&kInterface, this}, mFactoryID(static_cast<CFUUIDRef>(CFRetain(factoryID)))
{
    countInstance(mFactoryID, +1);
}

MIDIDriver::~MIDIDriver()
{
    // The count reads the identifier's text, so this must come before the release.
    countInstance(mFactoryID, -1);
    CFRelease(mFactoryID);
}

// A reference is the address of the table field. As that is the first field of Interface, it is
// also the address of the Interface, whose driver pointer sits next to it.
MIDIDriver* MIDIDriver::From(MIDIDriverRef ref) { return reinterpret_cast<const Interface*>(ref)->driver; }

ULONG MIDIDriver::AddRef() { return ++mRefCount; }

ULONG MIDIDriver::Release()
{
    // The result is kept in a local because the object may be gone by the return. The atomic
    // decrement lets just one of several concurrent callers see zero.
    ULONG left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

OSStatus MIDIDriver::FindDevices(MIDIDeviceListRef) { return noErr; }
OSStatus MIDIDriver::Start(MIDIDeviceListRef) { return noErr; }
OSStatus MIDIDriver::Stop() { return noErr; }
OSStatus MIDIDriver::Configure(MIDIDeviceRef) { return noErr; }
OSStatus MIDIDriver::Send(const MIDIPacketList*, void*, void*) { return noErr; }
OSStatus MIDIDriver::EnableSource(MIDIEndpointRef, Boolean) { return noErr; }
OSStatus MIDIDriver::Flush(MIDIEndpointRef, void*, void*) { return noErr; }
OSStatus MIDIDriver::Monitor(MIDIEndpointRef, const MIDIPacketList*) { return noErr; }

int MIDIDriverInstanceCount(CFUUIDRef factoryID)
{
    InstanceCounts& counts = instanceCounts();
    std::lock_guard<std::mutex> guard(counts.lock);
    // Using find leaves the map unchanged for a factory that has made no driver; the answer is
    // then 0.
    auto it = counts.byFactory.find(tw::utf8(factoryID));
    return it != counts.byFactory.end() ? it->second : 0;
}
