#pragma once
// Opens a JACK client, never starting a server. A server that is there but
// busy (another server of the same user shutting down, say) may turn a
// client away for a moment, so that is tried again a few times; with no
// server at all it gives up at once, and libjack's own messages stay quiet.
#include <jack/jack.h>

#include <string>

jack_client_t* openJackClient(const std::string& name);
