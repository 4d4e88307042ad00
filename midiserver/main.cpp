// tidewell-midiserver: loads a MIDI driver bundle, keeps its MIDI setup in a
// file between runs and publishes the setup's sources and destinations as
// JACK MIDI ports.
#include "corefoundation/UserConfigFolder.h"
#include "midiserver/DriverBundle.h"
#include "midiserver/JackMidiBridge.h"
#include "midiserver/MidiServer.h"
#include "midiserver/ServerLoop.h"
#include "midiserver/StoredSetup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "tidewell-midiserver";

// An empty path means the option was not given; parse then puts the default in its place.
struct Options {
    std::string bundle;
    std::string setup;
    bool list = false;
    bool help = false;
};

// Carries the request to stop: requestStop writes to the second end and the loop watches the
// first. Both are -1 until serve makes the pipe.
int gStopPipe[2] = {-1, -1};
// Tells the two reasons for stopping apart once the loop has returned.
volatile sig_atomic_t gJackGone = 0;

// Runs as a signal handler and from the JACK callback, so it does nothing but write, which is
// allowed in a handler. The result can be ignored: if the pipe is full, a byte is already waiting,
// and one is enough.
void requestStop(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gStopPipe[1], &byte, 1);
}

// Two steps up from the program: /opt/x/bin/prog gives /opt/x/lib/Tidewell_DSP_MIDI.plugin. If the
// link cannot be read, self is empty and the result is relative to the current folder.
std::string defaultBundle()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "lib" / "Tidewell_DSP_MIDI.plugin").string();
}

std::string defaultSetup()
{
    std::string folder = tw::userConfigFolder();
    if (folder.empty())
        folder = "./.config";
    return folder + "/tidewell-dsp/midisetup.json";
}

// A printf format with one %s for the program's name, shared by help and by main's error path.
const char* const kUsage = "usage: %s [--bundle DIR] [--setup FILE] [--list]\n";

void help()
{
    std::printf(kUsage, kProgram);
    std::printf("\n"
                "Loads a MIDI driver bundle and publishes each MIDI port of its devices as\n"
                "JACK MIDI ports: \"<device> Port N capture\" brings what the card receives,\n"
                "\"<device> Port N playback\" takes what goes out to the card. It needs a\n"
                "running JACK server and never starts one. SIGTERM or SIGINT ends it.\n"
                "\n"
                "  --bundle DIR   the driver bundle (default: ../lib/Tidewell_DSP_MIDI.plugin,\n"
                "                 from the program's folder)\n"
                "  --setup FILE   the stored MIDI setup (default:\n"
                "                 $XDG_CONFIG_HOME/tidewell-dsp/midisetup.json)\n"
                "  --list         print the stored MIDI setup and exit\n"
                "  -h, --help     print this help and exit\n");
}

// False with a message on standard error for a command line it cannot take.
bool parse(int argc, char** argv, Options& options)
{
    // An option given twice keeps its last value. The word after --bundle or --setup is taken as
    // it stands, so "--setup --list" names a file called "--list".
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bundle" || arg == "--setup") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs %s\n", kProgram, arg.c_str(),
                             arg == "--bundle" ? "a folder" : "a file");
                return false;
            }
            (arg == "--bundle" ? options.bundle : options.setup) = argv[++i];
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", kProgram, arg.c_str());
            return false;
        }
    }
    if (options.bundle.empty())
        options.bundle = defaultBundle();
    if (options.setup.empty())
        options.setup = defaultSetup();
    return true;
}

// False, said on standard error, when the file is there but not a setup of ours.
bool loadStored(const std::string& path, std::vector<tw::coremidi::DeviceInfo>& devices, nlohmann::json& stored)
{
    std::string error;
    // A missing file goes on to fromJson with the empty list that load made. Whichever step fails
    // has filled in error.
    if (StoredSetup::load(path, stored, error) == StoredSetup::Loaded::Unusable ||
        !StoredSetup::fromJson(stored, devices, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Needs neither JACK nor the driver. The setup is checked first because listing relies on its
// shape; a missing file prints an empty list and counts as success.
int list(const Options& options)
{
    std::vector<tw::coremidi::DeviceInfo> devices;
    nlohmann::json stored;
    if (!loadStored(options.setup, devices, stored))
        return 1;
    std::printf("%s\n", StoredSetup::listing(stored).dump(2).c_str());
    return 0;
}

// Calls that the signal interrupts go on: JACK gives up on a request whose
// reply an interrupted read lost.
void onSignal(int signal)
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Start-up goes from the stop pipe to JACK, the loop, the driver and the server, and the end takes
// the last ones down first: the server uses both the driver and the bridge, so it stops before
// either is let go.
int serve(const Options& options)
{
    std::vector<tw::coremidi::DeviceInfo> stored;
    nlohmann::json ignored;
    // A setup that cannot be read is started afresh rather than refused, and
    // left as it is: it may be the user's, and nothing of it is lost.
    const bool ours = loadStored(options.setup, stored, ignored);
    if (!ours) {
        stored.clear();
        std::fprintf(stderr, "%s: starting with a fresh setup and leaving %s as it is\n", kProgram,
                     options.setup.c_str());
    }

    // Made before the handlers are installed, since they write to it. Non-blocking, so that a
    // handler cannot hang on a full pipe.
    if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "%s: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    onSignal(SIGTERM);
    onSignal(SIGINT);
    // Writing to a connection whose other end has closed then fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    JackMidiBridge bridge;
    std::string error;
    // The flag is set before the byte is written, so it is already up when the byte wakes the
    // loop.
    if (!bridge.open(kProgram, [] { gJackGone = 1; requestStop(0); }, error)) {
        std::fprintf(stderr, "%s: %s; is jackd running?\n", kProgram, error.c_str());
        return 1;
    }
    // Before the driver exists: its device watch reports on this loop.
    ServerLoop loop;
    DriverBundle bundle;
    if (!bundle.load(options.bundle, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.bundle.c_str(), error.c_str());
        return 1;
    }
    // When the stored file was refused the server gets an empty path, so it never learns the name
    // of the file that must be left alone.
    MidiServer server(bridge, ours ? options.setup : std::string());
    server.start(bundle.driver(), stored);
    // Blocks until a stop is asked for. A signal that came during start-up is not lost: its byte
    // is still in the pipe and ends the loop.
    loop.run(gStopPipe[0], [&server](CFRunLoopSourceRef source) { server.perform(source); },
             [&server] { server.reportLosses(); });
    server.stop();
    // Takes in losses since the last idle call, which may be about a second back.
    server.reportLosses();
    bundle.release();
    bridge.close();
    if (gJackGone) {
        std::fprintf(stderr, "%s: the JACK server went away\n", kProgram);
        return 1;
    }
    return 0;
}

} // namespace

// Exits with 2 for a bad command line, 1 when listing or serving fails and 0 otherwise. --help
// wins over --list, but an unknown option anywhere is an error even beside --help.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, kUsage, kProgram);
        return 2;
    }
    if (options.help) {
        help();
        return 0;
    }
    return options.list ? list(options) : serve(options);
}
