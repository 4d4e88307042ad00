#pragma once
// What jack_client_open's status bits say, for a person reading an error.
#include <jack/jack.h>

#include <string>

// "0x11: the operation failed, no JACK server could be reached"
std::string jackStatusText(jack_status_t status);
