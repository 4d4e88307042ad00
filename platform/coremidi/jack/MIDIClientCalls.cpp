// The client calls over JackMidiClient: clients and ports by reference
// number, notifications through a run-loop source of the creating thread.
#include "coremidi/MIDIClient.h"
#include "coremidi/jack/JackMidiClient.h"

#include "corefoundation/RunLoopSource.h"

#include <map>
#include <memory>
#include <mutex>

using tw::coremidi::JackEndpoint;
using tw::coremidi::JackMidiClient;

namespace {

// What a client reference stands for. The loop is kept beside the source so that disposal, on
// whatever thread it is called, takes the source off the same run loop it was put on.
struct Client {
    std::unique_ptr<JackMidiClient> jack;
    MIDINotifyProc notifyProc = nullptr;
    void* notifyRefCon = nullptr;
    CFRunLoopRef loop = nullptr;
    CFRunLoopSourceRef source = nullptr;
};

struct Port {
    MIDIClientRef client = 0;
    int slot = -1;
};

// The one table behind all calls here, guarded by its lock. Clients and ports draw on the same
// counter, so a client's number is not also handed to a port, and counting from 1 leaves 0 to mean
// "none".
struct Registry {
    std::recursive_mutex lock;
    MIDIObjectRef nextRef = 1;
    std::map<MIDIClientRef, Client> clients;
    std::map<MIDIPortRef, Port> ports;
};

Registry& registry()
{
    // Allocated once and never deleted, so no destructor takes the maps apart at exit while
    // another thread may still be inside a call.
    static Registry* instance = new Registry;
    return *instance;
}

// Sources and destinations are read through the first client that has a
// server, or finds one again.
jack_client_t* anyJackClient(Registry& r)
{
    // Two passes, so that a client which already has its server is preferred to an attempt at
    // rejoining one, even when a client without a server comes earlier in the map.
    for (auto& [ref, client] : r.clients)
        if (jack_client_t* jack = client.jack->jack())
            return jack;
    for (auto& [ref, client] : r.clients)
        if (client.jack->revive())
            return client.jack->jack();
    return nullptr;
}

// Scans anew on each call and keeps nothing between calls. The lock is held throughout, so the
// client whose JACK handle is being read cannot be disposed of during the scan.
tw::coremidi::JackGraph graph()
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    return tw::coremidi::scanJackGraph(anyJackClient(r));
}

// Run by the run-loop source of the client. It is given the reference number and not a pointer,
// because the client may be gone by the time the source fires; the lookup then finds nothing. The
// changes are taken in one go under the lock and told one by one without it.
void notifyChanges(MIDIClientRef ref)
{
    Registry& r = registry();
    std::vector<MIDIObjectAddRemoveNotification> changes;
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        auto it = r.clients.find(ref);
        if (it == r.clients.end())
            return;
        changes = it->second.jack->takeChanges();
    }
    for (const MIDIObjectAddRemoveNotification& change : changes) {
        MIDINotifyProc proc = nullptr;
        void* refCon = nullptr;
        {
            // The procedure may dispose of the client; what is left then is not told.
            std::lock_guard<std::recursive_mutex> guard(r.lock);
            auto it = r.clients.find(ref);
            if (it == r.clients.end())
                return;
            proc = it->second.notifyProc;
            refCon = it->second.notifyRefCon;
        }
        // Called with the lock released, so a slow procedure does not hold up the MIDI calls of
        // other threads. With no procedure the changes have still been taken and are simply
        // dropped.
        if (proc)
            proc(reinterpret_cast<const MIDINotification*>(&change), refCon);
    }
}

// The client and slot behind a port; null when either is gone.
JackMidiClient* portClient(Registry& r, MIDIPortRef ref, int& slot)
{
    auto port = r.ports.find(ref);
    if (port == r.ports.end())
        return nullptr;
    auto client = r.clients.find(port->second.client);
    if (client == r.clients.end())
        return nullptr;
    slot = port->second.slot;
    // The pointer is good only while the caller holds the registry lock: disposal moves the client
    // out of the map under that lock and destroys it afterwards.
    return client->second.jack.get();
}

// Runs call on the port's client and slot, when both exist.
template <typename Call>
OSStatus onPort(MIDIPortRef port, Call call)
{
    // The lock is held for the whole of call, not just the lookup, so neither the port nor its
    // client can be disposed of by another thread halfway. The price is that port operations of
    // all clients wait for one another.
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    int slot = -1;
    JackMidiClient* client = portClient(r, port, slot);
    return client ? call(*client, slot) : kMIDIInvalidPort;
}

// The same with the endpoint behind ref.
template <typename Call>
OSStatus onEndpoint(MIDIPortRef port, MIDIEndpointRef ref, Call call)
{
    // The port is looked up first, so a call with both a bad port and a bad endpoint reports
    // kMIDIInvalidPort.
    return onPort(port, [&](JackMidiClient& client, int slot) {
        JackEndpoint endpoint;
        if (!tw::coremidi::findJackEndpoint(ref, endpoint))
            return kMIDIUnknownEndpoint;
        return call(client, slot, endpoint);
    });
}

OSStatus createPort(MIDIClientRef clientRef, CFStringRef portName, bool input, MIDIReadProc readProc, void* refCon,
                    MIDIPortRef* outPort)
{
    if (!outPort)
        return kMIDIInvalidPort;
    *outPort = 0;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto client = r.clients.find(clientRef);
    if (client == r.clients.end())
        return kMIDIInvalidClient;
    const std::string name = tw::utf8(portName);
    // The slot belongs to the JACK client, the reference number to the registry. No number is used
    // up when the slot cannot be made, and *outPort then stays 0.
    const int slot = input ? client->second.jack->addInput(name, readProc, refCon)
                           : client->second.jack->addOutput(name);
    if (slot < 0)
        return kMIDIInvalidPort;
    const MIDIPortRef ref = r.nextRef++;
    r.ports[ref] = {clientRef, slot};
    *outPort = ref;
    return noErr;
}

} // namespace

// The JACK client is opened before the lock is taken, so other threads can go on with their calls
// meanwhile. Notifications arrive on the run loop of the calling thread, which therefore has to be
// run for any to be told.
OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notifyProc, void* notifyRefCon, MIDIClientRef* outClient)
{
    if (!outClient)
        return kMIDIInvalidClient;
    *outClient = 0;
    std::unique_ptr<JackMidiClient> jack = JackMidiClient::open(tw::utf8(name));
    if (!jack)
        return kMIDIServerStartErr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    const MIDIClientRef ref = r.nextRef++;
    Client& client = r.clients[ref];
    client.notifyProc = notifyProc;
    client.notifyRefCon = notifyRefCon;
    client.loop = CFRunLoopGetCurrent();
    // changeFd() has to be read before jack is moved into the entry on the next line. The handler
    // captures the number alone, so it holds no address that disposal could leave dangling.
    client.source = tw::createFdRunLoopSource(jack->changeFd(), [ref] { notifyChanges(ref); });
    client.jack = std::move(jack);
    CFRunLoopAddSource(client.loop, client.source, kCFRunLoopCommonModes);
    *outClient = ref;
    return noErr;
}

OSStatus MIDIClientDispose(MIDIClientRef clientRef)
{
    Registry& r = registry();
    Client client;
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        auto it = r.clients.find(clientRef);
        if (it == r.clients.end())
            return kMIDIInvalidClient;
        // Moved into a local that outlives the locked block: the JACK client is destroyed when the
        // function returns, with the lock free again.
        client = std::move(it->second);
        r.clients.erase(it);
        // Erasing yields the iterator after the erased entry, so the loop goes on correctly while
        // it removes the ports of this client.
        for (auto port = r.ports.begin(); port != r.ports.end();)
            port = port->second.client == clientRef ? r.ports.erase(port) : std::next(port);
    }
    // The source watches a descriptor obtained from the JACK client, so it goes first; the client
    // itself is destroyed only at the end of the function.
    CFRunLoopRemoveSource(client.loop, client.source, kCFRunLoopCommonModes);
    CFRelease(client.source);
    return noErr;
}

OSStatus MIDIInputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIReadProc readProc, void* refCon,
                             MIDIPortRef* outPort)
{
    return createPort(client, portName, true, readProc, refCon, outPort);
}

OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef portName, MIDIPortRef* outPort)
{
    return createPort(client, portName, false, nullptr, nullptr, outPort);
}

OSStatus MIDIPortDispose(MIDIPortRef port)
{
    return onPort(port, [&](JackMidiClient& client, int slot) {
        // The slot is emptied before its number is forgotten. The erase needs no lock of its own,
        // since onPort holds it around this call.
        client.removePort(slot);
        registry().ports.erase(port);
        return noErr;
    });
}

OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon)
{
    return onEndpoint(port, source, [&](JackMidiClient& client, int slot, const JackEndpoint& endpoint) {
        return client.connectSource(slot, endpoint, connRefCon);
    });
}

OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source)
{
    return onEndpoint(port, source, [&](JackMidiClient& client, int slot, const JackEndpoint& endpoint) {
        return client.disconnectSource(slot, endpoint);
    });
}

ItemCount MIDIGetNumberOfSources() { return ItemCount(graph().sources.size()); }

MIDIEndpointRef MIDIGetSource(ItemCount sourceIndex0)
{
    const auto sources = graph().sources;
    // The graph may have shrunk since the caller asked for the count, as each call scans again; an
    // index past the end gives 0.
    return sourceIndex0 < sources.size() ? sources[sourceIndex0].ref : 0;
}

ItemCount MIDIGetNumberOfDestinations() { return ItemCount(graph().destinations.size()); }

MIDIEndpointRef MIDIGetDestination(ItemCount destIndex0)
{
    const auto destinations = graph().destinations;
    return destIndex0 < destinations.size() ? destinations[destIndex0].ref : 0;
}

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* pktlist)
{
    return onEndpoint(port, dest, [&](JackMidiClient& client, int slot, const JackEndpoint& endpoint) {
        return client.send(slot, endpoint, pktlist);
    });
}
