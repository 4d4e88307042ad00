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

// One method call: its arguments, the caller's room for what comes back, and
// how much of that room the reply filled.
struct CallArguments {
    uint32_t selector = 0;
    std::span<const uint64_t> scalars;
    std::span<const uint8_t> input;
    std::span<uint64_t> outputScalars;
    std::span<uint8_t> output;
    uint32_t outputScalarCount = 0;
    size_t outputSize = 0;
};

// A call within the channel's bounds; its result, or kIOReturnNotResponding
// when the driver has gone.
IOReturn connectionCall(Connection& connection, CallArguments& call);

// Any other request and its reply on the socket; nothing when the driver has gone.
std::optional<wire::Message> connectionExchange(Connection& connection, const wire::Message& request,
                                                std::span<const int> send = {},
                                                std::vector<int>* received = nullptr);

} // namespace tw::iokit
