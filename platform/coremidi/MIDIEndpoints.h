#pragma once
// Platform-internal: endpoints that belong to no device of this process, as
// the client side sees the ports of other programs. They share the setup's
// reference numbers and properties. Not for the system's code.
#include "coremidi/MIDIServices.h"

#include <map>
#include <string>

namespace tw::coremidi {

// A source (or destination) with these string properties ("name", "model").
MIDIEndpointRef createEndpoint(bool source, const std::map<std::string, std::string>& properties);
// Forgets an endpoint that createEndpoint made; others are left alone.
void disposeEndpoint(MIDIEndpointRef endpoint);

} // namespace tw::coremidi
