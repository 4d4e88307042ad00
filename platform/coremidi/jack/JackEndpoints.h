#pragma once
// The sources and destinations as one JACK client sees the graph: the MIDI
// ports of every other client, each known by a reference number for as long
// as its port exists. Ports of the layer's own clients are left out.
#include "coremidi/MIDIServices.h"

#include <jack/jack.h>

#include <string>
#include <vector>

namespace tw::coremidi {

struct JackEndpoint {
    MIDIEndpointRef ref = 0;
    jack_uuid_t uuid = 0;
    std::string port; // full JACK name, "client:port"
};

struct JackGraph {
    std::vector<JackEndpoint> sources;      // MIDI output ports, in JACK's order
    std::vector<JackEndpoint> destinations; // MIDI input ports
};

// Reads the graph now; endpoints of ports gone since the last look are
// forgotten, and a renamed port's properties follow its new name.
JackGraph scanJackGraph(jack_client_t* client);

// The endpoint behind a reference, from the last look; false when unknown.
bool findJackEndpoint(MIDIEndpointRef ref, JackEndpoint& out);

// Names of the layer's own JACK clients, whose ports are no endpoints.
void addOwnJackClient(const std::string& name);
void removeOwnJackClient(const std::string& name);

} // namespace tw::coremidi
