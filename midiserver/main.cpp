// tidewell-midiserver: loads a MIDI driver bundle, keeps its MIDI setup in a
// file between runs and publishes the setup's sources and destinations as
// JACK MIDI ports.
#include "corefoundation/RunLoopSource.h"
#include "corefoundation/UserConfigFolder.h"
#include "midiserver/DriverBundle.h"
#include "midiserver/JackMidiBridge.h"
#include "midiserver/MidiServer.h"
#include "midiserver/StoredSetup.h"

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

struct Options {
    std::string bundle;
    std::string setup;
    bool list = false;
};

int gStopPipe[2] = {-1, -1};

void requestStop(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gStopPipe[1], &byte, 1);
}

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

void usage()
{
    std::fprintf(stderr, "usage: %s [--bundle DIR] [--setup FILE] [--list]\n", kProgram);
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--bundle" || arg == "--setup") && i + 1 < argc)
            (arg == "--bundle" ? options.bundle : options.setup) = argv[++i];
        else if (arg == "--list")
            options.list = true;
        else
            return false;
    }
    if (options.bundle.empty())
        options.bundle = defaultBundle();
    if (options.setup.empty())
        options.setup = defaultSetup();
    return true;
}

bool loadStored(const std::string& path, std::vector<tw::coremidi::DeviceInfo>& devices, nlohmann::json& stored)
{
    std::string error;
    if (!StoredSetup::load(path, stored, error) || !StoredSetup::fromJson(stored, devices, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int list(const Options& options)
{
    std::vector<tw::coremidi::DeviceInfo> devices;
    nlohmann::json stored;
    if (!loadStored(options.setup, devices, stored))
        return 1;
    std::printf("%s\n", stored.dump(2).c_str());
    return 0;
}

CFRunLoopSourceRef addSource(int fd, std::function<void()> perform)
{
    CFRunLoopSourceRef source = tw::createFdRunLoopSource(fd, std::move(perform));
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    return source;
}

void removeSource(CFRunLoopSourceRef source)
{
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRelease(source);
}

int serve(const Options& options)
{
    std::vector<tw::coremidi::DeviceInfo> stored;
    nlohmann::json ignored;
    // A setup that cannot be read is started afresh rather than refused.
    if (!loadStored(options.setup, stored, ignored))
        stored.clear();

    if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror(kProgram);
        return 1;
    }
    JackMidiBridge bridge;
    std::string error;
    if (!bridge.open(kProgram, [] { requestStop(0); }, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 1;
    }
    DriverBundle bundle;
    if (!bundle.load(options.bundle, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.bundle.c_str(), error.c_str());
        return 1;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::signal(SIGPIPE, SIG_IGN);

    MidiServer server(bridge, options.setup);
    CFRunLoopSourceRef stop = addSource(gStopPipe[0], [] { CFRunLoopStop(CFRunLoopGetCurrent()); });
    CFRunLoopSourceRef sends = addSource(bridge.sendReadyFd(), [&server] { server.sendWaiting(); });
    server.start(bundle.driver(), stored);
    CFRunLoopRun();
    server.stop();
    removeSource(sends);
    removeSource(stop);
    bundle.release();
    bridge.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    return options.list ? list(options) : serve(options);
}
