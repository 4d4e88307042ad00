/*
 * Opens a JACK client whose only work is to count xruns; a failed open or activation leaves
 * client_ null, which ok() reports.
 */
#include "JackXruns.h"

#include "JackServer.h"
#include "Polling.h"

JackXruns::JackXruns()
{
    pollUntil([&] {
        // Released after each try, so that a waiting shut-down can take it exclusively.
        JackLock opening(false);
        client_ = jack_client_open("xruns", JackNoStartServer, nullptr);
        return client_ != nullptr;
    }, 10'000);
    if (!client_)
        return;
    jack_set_xrun_callback(client_, counted, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackXruns::~JackXruns()
{
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

int JackXruns::counted(void* self)
{
    static_cast<JackXruns*>(self)->count_.fetch_add(1);
    return 0;
}
