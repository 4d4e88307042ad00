/*
 * Applies received messages to the surface's state and logs them with the arrival time at the same
 * index.
 */
#include "JackSurface.h"

namespace tw::surface {

size_t JackSurface::poll()
{
    const auto& received = peer_.received();
    const auto& times = peer_.arrivalTimes();
    for (size_t i = 0; i < received.size(); ++i) {
        state_.apply(received[i].data(), received[i].size());
        log_.push_back({times[i], received[i]});
    }
    // received refers to the peer's own vector, so the size is read before clearReceived empties
    // it.
    const size_t taken = received.size();
    peer_.clearReceived();
    return taken;
}

} // namespace tw::surface
