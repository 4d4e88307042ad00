#include "coremidi/jack/JackOpen.h"

#include <time.h>

namespace {

constexpr int kAttempts = 5;
constexpr long kPauseNanos = 20'000'000;

// libjack tells a missing server on standard error; our programs say what
// it means to them, or run on without one as a matter of course.
void quiet(const char*) {}

} // namespace

jack_client_t* openJackClient(const std::string& name)
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            const timespec pause{0, kPauseNanos};
            nanosleep(&pause, nullptr);
        }
        jack_status_t status{};
        if (jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status))
            return client;
        if (status & JackServerFailed)
            return nullptr;
    }
    return nullptr;
}
