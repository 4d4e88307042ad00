/*
 * Runs the MIDI server as a forked child: start() returns once the peer sees its JACK port, stop()
 * signals the child and reaps it.
 */
#include "MidiServerProcess.h"
#include "JackServer.h"
#include "Polling.h"
#include "TestJackClient.h"

#include <csignal>
#include <unistd.h>

#include <sys/wait.h>

std::string MidiServerProcess::program() { return TW_MIDISERVER; }

bool MidiServerProcess::start(const TestJackClient& peer, const std::string& port)
{
    // The server opens its JACK client while the lock keeps shut-downs away.
    JackLock opening(false);
    pid_ = fork();
    if (pid_ == 0) {
        execl(TW_MIDISERVER, TW_MIDISERVER, "--bundle", TW_MIDI_BUNDLE, "--setup", setupPath_.c_str(), nullptr);
        // Reached only when execl fails; _exit keeps the child from running the exit handlers it
        // shares with the test.
        _exit(127);
    }
    return pid_ > 0 && pollUntil([&] { return peer.portExists(port); }, 10'000);
}

int MidiServerProcess::stop()
{
    // Covers the destructor after a stop(), which leaves pid_ at -1.
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
