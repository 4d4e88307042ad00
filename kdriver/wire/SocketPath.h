#pragma once
// Where the driver's socket lives: $TIDEWELL_DRIVER, else
// $XDG_RUNTIME_DIR/tidewell-dsp/driver.sock, else /tmp/tidewell-dsp-<uid>/driver.sock.
// The socket and its folder must be the user's own, the folder closed to
// everyone else: in a shared /tmp another user may have made them first.
#include <string>

namespace tw::wire {

std::string defaultDriverSocketPath();

// Creates the socket's folder with mode 0700 when it is missing. False with a
// message when it cannot be made, is not a folder, or is not the user's alone.
bool prepareSocketFolder(const std::string& socketPath, std::string& error);

enum class SocketTrust { Trusted, Missing, Refused };
// Whether a client may send to the socket at path: Refused, with the reason,
// when it or its folder belongs to someone else or the folder is open to others.
SocketTrust checkSocket(const std::string& socketPath, std::string& reason);

// A connection to the socket at path once checkSocket trusts it, or -1 with
// errno set; reason says why when the socket was refused.
int connectTrusted(const std::string& socketPath, std::string& reason);

} // namespace tw::wire
