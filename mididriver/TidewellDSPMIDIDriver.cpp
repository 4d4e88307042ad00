/*
 * Turns each matching card service into a device object, ties the server's entities to cards and
 * ports, and forwards outgoing packets to the card. hwStart fills the devices table, binds or
 * rebuilds the stored setup and then starts the cards; hwStop undoes this, and callback runs both
 * when the cards change. BindEntity stores card and port indexes as endpoint reference constants,
 * which come back to Send as refCon1 and refCon2. numDevices bounds each walk over the table, so
 * it must match the filled entries.
 */
#include "mididriver/TidewellDSPMIDIDriver.h"
#include "deviceif/StatusWords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const CFUUIDRef kTidewellDSPMIDIFactoryID = CFSTR("6C1E2A8B-3F4D-4E9A-B2C7-9D0E5F3A1B62");

namespace {

const CFStringRef kDeviceTypeProperty = CFSTR("Device Type");

const CFStringRef kManufacturer = CFSTR("Orv");

// The version is the second word, so an answer of two words is enough; a failed call or a shorter
// answer gives 0.
uint32_t ReadVersion(io_connect_t connection)
{
    uint64_t words[3] = {0, 0, 0};
    uint32_t count = 3;
    if (IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words, &count) != kIOReturnSuccess ||
        count < 2)
        return 0;
    return uint32_t(words[1]);
}

// An empty name when the driver cannot tell it.
void ReadSlotName(io_connect_t connection, char (&name)[kCardNameSize])
{
    // size goes in as the room in name. A name that fills all of it may lack a terminator, so the
    // last byte is forced to zero.
    size_t size = kCardNameSize;
    if (IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, name, &size) != kIOReturnSuccess)
        std::memset(name, 0, sizeof name);
    name[kCardNameSize - 1] = 0;
}

} // namespace

TidewellDSPMIDIDriver::TidewellDSPMIDIDriver()
    : MIDIDriver(kTidewellDSPMIDIFactoryID), numDevices(0), hwRunning(0), devices{}, watch(nullptr)
{
    watch = new notifier(interestCallback, this);
}

TidewellDSPMIDIDriver::~TidewellDSPMIDIDriver() { delete watch; }

// The result bounds the index into a card's ports array, so it must not exceed that array's two
// entries.
int TidewellDSPMIDIDriver::PortCount(int32_t type) { return type == kLumaport || type == k4810 ? 2 : 1; }

OSStatus TidewellDSPMIDIDriver::Start(MIDIDeviceListRef deviceList)
{
    if (!hwRunning)
        hwStart(deviceList);
    return noErr;
}

OSStatus TidewellDSPMIDIDriver::Stop()
{
    if (hwRunning)
        hwStop();
    return noErr;
}

void TidewellDSPMIDIDriver::CreateDevices()
{
    numDevices = 0;
    mach_port_t masterPort = MACH_PORT_NULL;
    if (IOMasterPort(bootstrap_port, &masterPort) != KERN_SUCCESS)
        return;
    io_iterator_t iterator = 0;
    // The lookup consumes the matching dictionary, so it isn't released here.
    if (IOServiceGetMatchingServices(masterPort, IOServiceMatching(kTidewellServiceClass), &iterator) !=
        KERN_SUCCESS)
        return;
    while (numDevices < kMaxDevices) {
        io_service_t service = IOIteratorNext(iterator);
        if (!service)
            break;
        io_connect_t connection = 0;
        const kern_return_t opened = IOServiceOpen(service, mach_task_self(), 0, &connection);
        IOObjectRelease(service);
        if (opened != KERN_SUCCESS)
            break;
        const int32_t type = deviceTypeFromVersion(ReadVersion(connection));
        char name[kCardNameSize];
        ReadSlotName(connection, name);
        devices[numDevices] = new TidewellDSPMIDIDevice(connection, type, name);
        ++numDevices;
    }
    IOObjectRelease(iterator);
}

// Compares by position: card 0 with stored device 0, and so on. Two cards with different names
// that swap places therefore fail the test and the setup is rebuilt, while no cards and an empty
// list fit.
bool TidewellDSPMIDIDriver::SetupFits(MIDIDeviceListRef deviceList) const
{
    if (ItemCount(numDevices) != MIDIDeviceListGetNumberOfDevices(deviceList))
        return false;
    for (int i = 0; i < numDevices; ++i) {
        CFStringRef stored = nullptr;
        if (MIDIObjectGetStringProperty(MIDIDeviceListGetDevice(deviceList, ItemCount(i)), kDeviceTypeProperty,
                                        &stored) != noErr)
            return false;
        const bool same = CFStringCompare(stored, devices[i]->displayName, 0) == kCFCompareEqualTo;
        // The property getter hands over a reference, which is released here before either way
        // out.
        CFRelease(stored);
        if (!same)
            return false;
    }
    return true;
}

void TidewellDSPMIDIDriver::BindEntity(MIDIEntityRef entity, int card, int port)
{
    // These are indexes rather than pointers: Send can check a card index against numDevices,
    // where a pointer kept across a rebuild would dangle.
    if (MIDIEntityGetNumberOfDestinations(entity) > 0)
        MIDIEndpointSetRefCons(MIDIEntityGetDestination(entity, 0), reinterpret_cast<void*>(intptr_t(card)),
                               reinterpret_cast<void*>(intptr_t(port)));
    // With source 0 the port still parses its input but hands nothing to the server.
    devices[card]->ports[port].source = MIDIEntityGetNumberOfSources(entity) > 0 ? MIDIEntityGetSource(entity, 0) : 0;
}

void TidewellDSPMIDIDriver::BuildSetup(MIDIDeviceListRef deviceList)
{
    const ItemCount stored = MIDIDeviceListGetNumberOfDevices(deviceList);
    for (ItemCount i = 0; i < stored; ++i)
        MIDISetupRemoveDevice(MIDIDeviceListGetDevice(deviceList, i));
    for (int i = 0; i < numDevices; ++i) {
        TidewellDSPMIDIDevice* card = devices[i];
        MIDIDeviceRef device = 0;
        MIDIDeviceCreate(Self(), card->displayName, kManufacturer, card->displayName, &device);
        for (int p = 0; p < PortCount(card->type); ++p) {
            char text[16];
            std::snprintf(text, sizeof text, "Port %d", p + 1);
            CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman);
            MIDIEntityRef entity = 0;
            MIDIDeviceAddEntity(device, name, false, 1, 1, &entity);
            CFRelease(name);
            BindEntity(entity, i, p);
        }
        MIDISetupAddDevice(device);
        // SetupFits reads this property at the next start; it holds the display name, not the type
        // number.
        MIDIObjectSetStringProperty(device, kDeviceTypeProperty, card->displayName);
    }
}

// Entities beyond the card's ports are left as they are.
void TidewellDSPMIDIDriver::BindSetup(MIDIDeviceListRef deviceList)
{
    for (int i = 0; i < numDevices; ++i) {
        MIDIDeviceRef device = MIDIDeviceListGetDevice(deviceList, ItemCount(i));
        const int entities = int(MIDIDeviceGetNumberOfEntities(device));
        for (int k = 0; k < entities && k < PortCount(devices[i]->type); ++k)
            BindEntity(MIDIDeviceGetEntity(device, ItemCount(k)), i, k);
    }
}

void TidewellDSPMIDIDriver::hwStart(MIDIDeviceListRef deviceList)
{
    hwRunning = 1;
    CreateDevices();
    if (SetupFits(deviceList))
        BindSetup(deviceList);
    else
        BuildSetup(deviceList);
    // Cards start last, so their input finds the sources already bound.
    for (int i = 0; i < numDevices; ++i)
        devices[i]->Start();
}

void TidewellDSPMIDIDriver::hwStop()
{
    hwRunning = 0;
    for (int i = 0; i < numDevices; ++i)
        devices[i]->Stop();
    for (int i = 0; i < numDevices; ++i) {
        delete devices[i];
        devices[i] = nullptr;
    }
    // From here Send finds no valid card index and drops its packets until hwStart fills the table
    // again.
    numDevices = 0;
}

void TidewellDSPMIDIDriver::callback()
{
    // Fetched before anything is torn down: without a list the present cards are left as they are.
    // hwStart still reads it, so it is disposed of last.
    MIDIDeviceListRef list = MIDIGetDriverDeviceList(Self());
    if (!list)
        return;
    hwStop();
    hwStart(list);
    MIDIDeviceListDispose(list);
}

// Joins bytes across packet borders and ignores the packets' time stamps. With 64-byte blocks,
// packets of 50 and 30 bytes give a first block of 50 + 14 bytes and a last one of the remaining
// 16.
OSStatus TidewellDSPMIDIDriver::Send(const MIDIPacketList* packetList, void* refCon1, void* refCon2)
{
    const intptr_t card = reinterpret_cast<intptr_t>(refCon1);
    // A negative index would reach before the table.
    if (card < 0 || card >= numDevices || !packetList)
        return noErr;
    MIDI_DATA block{};
    block.port = uint32_t(reinterpret_cast<intptr_t>(refCon2) & 1);
    block.count = 0;
    const MIDIPacket* packet = packetList->packet;
    for (uint32_t n = 0; n < packetList->numPackets; ++n) {
        const Byte* data = packet->data;
        const uint32_t length = packet->length;
        for (uint32_t done = 0; done < length;) {
            const uint32_t chunk = std::min<uint32_t>(length - done, sizeof block.data - block.count);
            std::memcpy(block.data + block.count, data + done, chunk);
            block.count += chunk;
            done += chunk;
            if (block.count == sizeof block.data) {
                devices[card]->WritePacket(&block);
                block.count = 0;
            }
        }
        packet = MIDIPacketNext(packet);
    }
    if (block.count > 0)
        devices[card]->WritePacket(&block);
    return noErr;
}

void interestCallback(void* context) { static_cast<TidewellDSPMIDIDriver*>(context)->callback(); }

extern "C" __attribute__((visibility("default"))) void* NewTidewellDSPMIDIDriver(CFAllocatorRef, CFUUIDRef typeID)
{
    if (!CFEqual(typeID, kMIDIDriverTypeID))
        return nullptr;
    // The caller gets the plug-in interface, not the C++ object, and holds a reference it must
    // release.
    return (new TidewellDSPMIDIDriver)->Self();
}
