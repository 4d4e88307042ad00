/*
 * Sets up one mixer process on first use and lends its windows and preferences folder to the fuzz
 * targets. Whichever of mixer, mixFolder and writeMixFile is called first builds everything
 * through process(), and later calls share that state, so what one input leaves in a window is
 * still there for the next. Folders and environment come first, then the bundle, nib and pictures,
 * the simulated driver, and last the windows on its cards.
 */
#include "FuzzMixer.h"

#include "carbon/CarbonApplication.h"
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/shell/main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fuzzing {
namespace {

std::string makeFolder(const std::string& under, const char* name)
{
    // mkdtemp overwrites the six X's in place, so path holds the real folder name afterwards.
    std::string path = under + "/" + name + "-XXXXXX";
    if (!mkdtemp(path.data()))
        std::abort();
    return path;
}

struct Process;
// Declared early because the exit handler set in the constructor calls it.
Process& process();

struct Process {
    Process()
    {
        // Memory-backed when there is such a folder: the preference store
        // syncs every write.
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        config = makeFolder(base, "mixfile-fuzz");
        runtime = makeFolder(base, "mixfile-fuzz-run");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::atexit([] {
            Process& p = process();
            std::filesystem::remove_all(p.config);
            std::filesystem::remove_all(p.runtime);
            std::filesystem::remove_all(std::filesystem::path(p.driver->socketPath()).parent_path());
        });
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        folder = config + "/Tidewell DSP";
        std::filesystem::create_directories(folder);
        tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
        tw::CarbonApplication::instance();
        if (CreateNibReference(CFSTR("main"), &nibRef) != noErr || !LoadPictures())
            std::abort();
        // The order of this list gives the card numbers: window 0 is the type 0 card, window 2 the
        // type 4 one.
        driver = std::make_unique<tw::testing::ScopedDriver>(
            R"([{"type":0,"name":"Box"},{"type":3,"name":"PCI"},{"type":4,"name":"Zef"}])");
        for (int card = 0; card < 3; card++) {
            windows[card] = std::make_unique<MixerWindow>(card);
            for (int i = 0; i < 4; i++)
                windows[card]->hardware.BoxLocked();
            windows[card]->hardware.failed = 1;
        }
    }
    std::string config;
    std::string runtime;
    std::string folder;
    std::unique_ptr<tw::testing::ScopedDriver> driver;
    std::unique_ptr<MixerWindow> windows[3];
};

// Never destroyed: the windows would save their default files at exit.
Process& process()
{
    static Process* p = new Process();
    return *p;
}

} // namespace

MixerWindow& mixer(int card) { return *process().windows[card]; }

const std::string& mixFolder() { return process().folder; }

void writeMixFile(const std::string& name, const uint8_t* data, size_t size)
{
    // Mode "wb" truncates, so a shorter input keeps no tail of the previous file.
    FILE* f = std::fopen((mixFolder() + "/" + name).c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::vector<uint8_t> tiled(const uint8_t* pattern, size_t size, size_t length)
{
    std::vector<uint8_t> bytes(length, 0);
    // Testing size first avoids a modulo by zero. A pattern of 3 bytes and a length of 5 give
    // bytes 0, 1, 2, 0, 1.
    for (size_t i = 0; size && i < length; i++)
        bytes[i] = pattern[i % size];
    return bytes;
}

} // namespace fuzzing
