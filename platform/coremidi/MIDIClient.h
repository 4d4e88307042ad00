#pragma once
// The client side: a program's client with its input and output ports, the
// sources and destinations of the system, sending, and the notifications of
// sources and destinations that come and go. On JACK (coremidi/jack): a
// client is a JACK client, its ports are JACK MIDI ports, the sources are the
// MIDI output ports of the other JACK clients and the destinations their MIDI
// input ports, in JACK's order. An endpoint's model is its JACK client's name
// and its name the port's short name. A client is never made without a
// running JACK server; when its server goes away it tells every endpoint
// removed, and once asked for endpoints again it joins a server that runs by
// then, with its ports.
#include "coremidi/MIDIServices.h"

typedef MIDIObjectRef MIDIClientRef;
typedef MIDIObjectRef MIDIPortRef;

typedef SInt32 MIDIObjectType;
enum : MIDIObjectType {
    kMIDIObjectType_Other = -1,
    kMIDIObjectType_Device = 0,
    kMIDIObjectType_Entity = 1,
    kMIDIObjectType_Source = 2,
    kMIDIObjectType_Destination = 3,
};

typedef SInt32 MIDINotificationMessageID;
enum : MIDINotificationMessageID {
    kMIDIMsgSetupChanged = 1,
    kMIDIMsgObjectAdded = 2,
    kMIDIMsgObjectRemoved = 3,
};

struct MIDINotification {
    MIDINotificationMessageID messageID;
    UInt32 messageSize;
};

struct MIDIObjectAddRemoveNotification {
    MIDINotificationMessageID messageID;
    UInt32 messageSize;
    MIDIObjectRef parent;
    MIDIObjectType parentType;
    MIDIObjectRef child;
    MIDIObjectType childType;
};

// Called on the run loop of the thread that created the client.
typedef void (*MIDINotifyProc)(const MIDINotification* message, void* refCon);
// Called on the layer's receive thread; each packet holds one message (a
// long system-exclusive message may come in several packets). The list is
// only valid during the call.
typedef void (*MIDIReadProc)(const MIDIPacketList* pktlist, void* readProcRefCon, void* srcConnRefCon);

constexpr OSStatus kMIDIServerStartErr = -10845;
constexpr OSStatus kMIDIMessageSendErr = -10843;

OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notifyProc, void* notifyRefCon, MIDIClientRef* outClient);
OSStatus MIDIClientDispose(MIDIClientRef client);

OSStatus MIDIInputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIReadProc readProc, void* refCon,
                             MIDIPortRef* outPort);
OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIPortRef* outPort);
OSStatus MIDIPortDispose(MIDIPortRef port);

// Everything the source sends reaches the input port's read procedure.
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon);
OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);

// The endpoints present now; the client's own ports are none of them.
ItemCount MIDIGetNumberOfSources();
MIDIEndpointRef MIDIGetSource(ItemCount sourceIndex0);
ItemCount MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetDestination(ItemCount destIndex0);

// Queues the packets for the destination, one JACK event per message; they
// go out in the next cycle, or, for a destination the port was not connected
// to yet, once JACK has made the connection.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* pktlist);
