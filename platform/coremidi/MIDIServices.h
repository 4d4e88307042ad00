#pragma once
// MIDI objects, packet lists, properties and host time as drivers and
// clients see them. Devices hold entities, entities hold source and
// destination endpoints; every object is named by a reference number.
#include "carboncore/MacTypes.h"
#include "corefoundation/CFString.h"
#include "mach/MachTypes.h"

#include <cstdint>

typedef uint64_t MIDITimeStamp;

typedef uint32_t MIDIObjectRef;
typedef MIDIObjectRef MIDIDeviceRef;
typedef MIDIObjectRef MIDIEntityRef;
typedef MIDIObjectRef MIDIEndpointRef;

struct OpaqueMIDIDeviceList;
typedef OpaqueMIDIDeviceList* MIDIDeviceListRef;

constexpr OSStatus kMIDIInvalidClient = -10830;
constexpr OSStatus kMIDIInvalidPort = -10831;
constexpr OSStatus kMIDIWrongEndpointType = -10832;
constexpr OSStatus kMIDIUnknownEndpoint = -10834;
constexpr OSStatus kMIDIUnknownProperty = -10835;
constexpr OSStatus kMIDIObjectNotFound = -10842;

// Packets follow one another without padding: the next one starts right
// after the data of the last.
struct __attribute__((packed)) MIDIPacket {
    MIDITimeStamp timeStamp;
    uint16_t length;
    Byte data[256];
};

struct __attribute__((packed)) MIDIPacketList {
    uint32_t numPackets;
    MIDIPacket packet[1];
};

constexpr size_t kMIDIPacketHeaderSize = sizeof(MIDITimeStamp) + sizeof(uint16_t);
constexpr size_t kMIDIPacketListHeaderSize = sizeof(uint32_t);

inline MIDIPacket* MIDIPacketNext(const MIDIPacket* packet)
{
    const Byte* data = packet->data;
    return reinterpret_cast<MIDIPacket*>(const_cast<Byte*>(data + packet->length));
}

// Empties the list; returns its first packet, to be handed to MIDIPacketListAdd.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist);
// Adds one event of nData bytes after curPacket, merged into it when the time
// stamps are equal and neither is system exclusive. Returns the packet that
// now holds the event, or null when the list of listSize bytes is full.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, size_t listSize, MIDIPacket* curPacket,
                              MIDITimeStamp time, size_t nData, const Byte* data);

// Host time: mach_absolute_time and its conversions.
MIDITimeStamp MIDIGetCurrentHostTime();
uint64_t MIDIConvertHostTimeToNanos(MIDITimeStamp hostTime);
MIDITimeStamp MIDIConvertNanosToHostTime(uint64_t nanos);

// Properties. Getters hand out a string the caller releases.
extern const CFStringRef kMIDIPropertyName;
extern const CFStringRef kMIDIPropertyManufacturer;
extern const CFStringRef kMIDIPropertyModel;

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef* str);
OSStatus MIDIObjectSetStringProperty(MIDIObjectRef obj, CFStringRef propertyID, CFStringRef str);

ItemCount MIDIDeviceGetNumberOfEntities(MIDIDeviceRef device);
MIDIEntityRef MIDIDeviceGetEntity(MIDIDeviceRef device, ItemCount entityIndex0);
ItemCount MIDIEntityGetNumberOfSources(MIDIEntityRef entity);
MIDIEndpointRef MIDIEntityGetSource(MIDIEntityRef entity, ItemCount sourceIndex0);
ItemCount MIDIEntityGetNumberOfDestinations(MIDIEntityRef entity);
MIDIEndpointRef MIDIEntityGetDestination(MIDIEntityRef entity, ItemCount destIndex0);

// The two values a driver gives a destination; Send hands them back.
OSStatus MIDIEndpointSetRefCons(MIDIEndpointRef endpt, void* ref1, void* ref2);
OSStatus MIDIEndpointGetRefCons(MIDIEndpointRef endpt, void** ref1, void** ref2);

ItemCount MIDIDeviceListGetNumberOfDevices(MIDIDeviceListRef devList);
MIDIDeviceRef MIDIDeviceListGetDevice(MIDIDeviceListRef devList, ItemCount index0);
OSStatus MIDIDeviceListDispose(MIDIDeviceListRef devList);
