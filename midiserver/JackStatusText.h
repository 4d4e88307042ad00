#pragma once
// What jack_client_open's status bits say, for a person reading an error.
#include <jack/jack.h>

#include <string>

// "0x11: the operation failed, no JACK server could be reached". The bits as a
// number: a bit no enumerator names is no value of jack_status_t.
std::string jackStatusText(unsigned status);
