#pragma once
// tidewell-midiserver with the plug-in bundle as a child process, on the
// driver and JACK server that the environment names.
#include <string>

#include <sys/types.h>

class TestJackClient;

class MidiServerProcess {
public:
    explicit MidiServerProcess(std::string setupPath) : setupPath_(std::move(setupPath)) {}
    ~MidiServerProcess() { stop(); }
    MidiServerProcess(const MidiServerProcess&) = delete;
    MidiServerProcess& operator=(const MidiServerProcess&) = delete;

    // Starts the server; false when the port does not appear within 10 s.
    bool start(const TestJackClient& peer, const std::string& port);
    // SIGTERM; the exit status, -1 when it did not exit by itself.
    int stop();

    static std::string program();

private:
    std::string setupPath_;
    pid_t pid_ = -1;
};
