#pragma once
// Platform-internal, for the MIDI server: a driver that retries a full card
// keeps its caller for as long as the card stays full. While a selector is
// refused, every call of it fails at once (kIOReturnAborted), so such a
// driver's Send returns and the server can rebuild or stop the driver.
#include "iokit/IOKitLib.h"

#include <cstdint>

constexpr IOReturn kIOReturnAborted = int(0xE00002EB);

namespace tw::iokit {

// Selectors from 0 to 63.
void refuseCalls(uint32_t selector, bool refused);
bool callsRefused(uint32_t selector);

} // namespace tw::iokit
