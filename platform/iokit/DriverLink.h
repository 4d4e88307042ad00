#pragma once
// How the layer reaches tidewell-driverd: a socket per connection and per
// notification port, and one shared socket for service queries. When no driver
// answers at the default place, one is started, unless this process has lost
// a driver already: then it waits for one to come back, as a JACK client
// waits for its server, and a driver the user starts anew finds its place free.
#include "kdriver/wire/FrameReader.h"

#include <optional>
#include <vector>

namespace tw::iokit {

// A new socket to the driver, or -1. A socket that is not the user's own is
// never used (and the program says so on standard error).
int connectToDriver();
// The driver this process reached has gone.
void noteDriverLost();

// The reply to a request sent on fd; nothing when the driver has gone.
std::optional<wire::Message> awaitReply(int fd, wire::FrameReader& reader,
                                        std::vector<int>* receivedDescriptors = nullptr);

// One request and its reply on fd, read through the socket's reader;
// nothing when the driver has gone.
std::optional<wire::Message> exchange(int fd, wire::FrameReader& reader, const wire::Message& request,
                                      std::span<const int> sendDescriptors = {},
                                      std::vector<int>* receivedDescriptors = nullptr);

// The published services' card ids and the driver's event count at the time,
// on the shared socket; nothing when no driver answers.
std::optional<std::vector<uint32_t>> listServices(uint64_t& seq);

} // namespace tw::iokit
