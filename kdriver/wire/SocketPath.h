#pragma once
// Where the driver's socket lives: $TIDEWELL_DRIVER, else
// $XDG_RUNTIME_DIR/tidewell-dsp/driver.sock, else /tmp/tidewell-dsp-<uid>/driver.sock.
#include <string>

namespace tw::wire {

std::string defaultDriverSocketPath();

// Creates the socket's folder with mode 0700 when it is missing. False with a
// message when it cannot be made or is not a folder.
bool prepareSocketFolder(const std::string& socketPath, std::string& error);

} // namespace tw::wire
