#pragma once
// Requests on a user-client connection, one at a time whichever thread makes
// them. Calls go through the connection's shared-memory channel when it has
// one; everything else, and the wake-ups of a side that sleeps, on its socket.
#include "iokit/IOObjects.h"

#include <optional>
#include <span>
#include <vector>

namespace tw::iokit {

// Gives a freshly opened connection its call channel; without one, calls go
// on the socket.
void attachCallChannel(Connection& connection);

// A Call request, within the channel's bounds, and its reply; nothing when the
// driver has gone.
std::optional<wire::Message> connectionCall(Connection& connection, const wire::Message& request);

// Any other request and its reply on the socket; nothing when the driver has gone.
std::optional<wire::Message> connectionExchange(Connection& connection, const wire::Message& request,
                                                std::span<const int> send = {},
                                                std::vector<int>* received = nullptr);

} // namespace tw::iokit
