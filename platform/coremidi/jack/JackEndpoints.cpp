/*
 * Gives the MIDI ports in the JACK graph endpoint references that stay the same from one scan to
 * the next. A registry shared by the whole process holds each port's reference under its JACK
 * uuid. scanJackGraph rebuilds it: ports found again carry their entry over, new ones get an
 * endpoint, and entries left behind are disposed of. findJackEndpoint answers from the last scan
 * without asking JACK.
 */
#include "coremidi/jack/JackEndpoints.h"

#include "coremidi/MIDIEndpoints.h"

#include <jack/midiport.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace tw::coremidi {

namespace {

struct Known {
    MIDIEndpointRef ref = 0;
    // The full name at the last scan. It is empty for a new port, so the first scan treats it as
    // renamed and sets its properties.
    std::string port;
};

struct Registry {
    std::mutex lock;
    std::map<jack_uuid_t, Known> byUuid;
    std::vector<std::string> ownClients;
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::vector<std::string> portNames(jack_client_t* client, unsigned long flags)
{
    std::vector<std::string> names;
    // jack_get_ports returns null when nothing matches. Its array ends with a null pointer and has
    // to be freed with jack_free.
    if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
        for (const char** p = ports; *p; ++p)
            names.emplace_back(*p);
        jack_free(ports);
    }
    return names;
}

void setName(MIDIEndpointRef ref, const std::string& clientName, const std::string& shortName)
{
    CFStringRef model = CFStringCreateWithCString(kCFAllocatorDefault, clientName.c_str(), kCFStringEncodingUTF8);
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, shortName.c_str(), kCFStringEncodingUTF8);
    MIDIObjectSetStringProperty(ref, kMIDIPropertyModel, model);
    MIDIObjectSetStringProperty(ref, kMIDIPropertyName, name);
    CFRelease(model);
    CFRelease(name);
}

// Adds the port's endpoint to list, making one for a port not seen before.
void collect(Registry& r, jack_client_t* client, const std::string& full, bool source,
             std::vector<JackEndpoint>& list, std::map<jack_uuid_t, Known>& seen)
{
    // The port may have gone since its name was listed.
    jack_port_t* port = jack_port_by_name(client, full.c_str());
    if (!port)
        return;
    const std::string shortName = jack_port_short_name(port);
    if (full.size() <= shortName.size())
        return;
    // Cut by length: "system:midi_capture_1" has 21 characters and its short name 14, so 21 - 14 -
    // 1 leaves the 6 of "system".
    const std::string clientName = full.substr(0, full.size() - shortName.size() - 1);
    if (std::find(r.ownClients.begin(), r.ownClients.end(), clientName) != r.ownClients.end())
        return;
    const jack_uuid_t uuid = jack_port_uuid(port);
    Known known;
    if (auto it = r.byUuid.find(uuid); it != r.byUuid.end()) {
        known = it->second;
        // Whatever is still in byUuid after the scan counts as gone, so an entry found again has
        // to leave it.
        r.byUuid.erase(it);
    } else {
        known.ref = createEndpoint(source, {});
    }
    if (known.port != full) {
        setName(known.ref, clientName, shortName);
        known.port = full;
    }
    seen[uuid] = known;
    list.push_back({known.ref, uuid, full});
}

} // namespace

JackGraph scanJackGraph(jack_client_t* client)
{
    JackGraph graph;
    if (!client)
        return graph;
    const std::vector<std::string> outputs = portNames(client, JackPortIsOutput);
    const std::vector<std::string> inputs = portNames(client, JackPortIsInput);
    Registry& r = registry();
    // Held until byUuid has been replaced, so findJackEndpoint sees either the old scan or the new
    // one, not a half-emptied map.
    std::lock_guard<std::mutex> guard(r.lock);
    std::map<jack_uuid_t, Known> seen;
    for (const std::string& name : outputs)
        collect(r, client, name, true, graph.sources, seen);
    for (const std::string& name : inputs)
        collect(r, client, name, false, graph.destinations, seen);
    for (const auto& [uuid, gone] : r.byUuid)
        disposeEndpoint(gone.ref);
    r.byUuid = std::move(seen);
    return graph;
}

bool findJackEndpoint(MIDIEndpointRef ref, JackEndpoint& out)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& [uuid, known] : r.byUuid)
        if (known.ref == ref && ref != 0) {
            out = {known.ref, uuid, known.port};
            return true;
        }
    return false;
}

void addOwnJackClient(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A name added twice is listed twice and takes two removals.
    r.ownClients.push_back(name);
}

void removeOwnJackClient(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (auto it = std::find(r.ownClients.begin(), r.ownClients.end(), name); it != r.ownClients.end())
        r.ownClients.erase(it);
}

} // namespace tw::coremidi
