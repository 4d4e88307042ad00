// Loading a card's mix file, with the full re-send to a 4810 through the
// simulated driver, and saving it. The mix folder lies in memory when the
// machine has such a folder, so that the figures leave out the disk's sync.
#include "carbon/CarbonApplication.h"
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/main.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string gFolder;

struct Desk {
    Desk() : driver(R"([{"type":2,"name":"Desk"}])"), mixer(std::make_unique<MixerWindow>(0))
    {
        // A full mix: preset 3's routing with every fader moved off its
        // factory place, saved as the default file.
        mixer->OpenFile(3, true);
        for (int s = 0; s < kChannelStrips; s++)
            for (int b = 0; b < kBuses; b++)
                mixer->sliders[s].pos[b] = int16_t(300 + 10 * b + s);
        mixer->SaveFile(9);
        for (int i = 0; i < 4; i++)
            mixer->hardware.BoxLocked();
    }
    int logged() { return int(driver.ctl({"log", "--clear"}).size()); }

    tw::testing::ScopedDriver driver;
    std::unique_ptr<MixerWindow> mixer;
};

void BM_LoadWithResend(benchmark::State& state)
{
    Desk desk;
    desk.logged();
    for (auto _ : state)
        desk.mixer->OpenFile(9, false);
    desk.logged();
    desk.mixer->OpenFile(9, false);
    state.counters["writes/load"] = desk.logged();
}
BENCHMARK(BM_LoadWithResend)->Unit(benchmark::kMillisecond);

// The loader alone: the same load on a card that takes no writes.
void BM_LoadWithoutDriver(benchmark::State& state)
{
    Desk desk;
    desk.mixer->hardware.failed = 1;
    for (auto _ : state)
        desk.mixer->OpenFile(9, false);
}
BENCHMARK(BM_LoadWithoutDriver)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state)
{
    Desk desk;
    for (auto _ : state)
        desk.mixer->SaveFile(9);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

std::string makeFolder(const std::string& under, const char* name)
{
    std::string path = under + "/" + name + "-XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const char* disk = std::getenv("TW_BENCH_ON_DISK");
    const std::string base = !disk && std::filesystem::is_directory("/dev/shm")
                                 ? "/dev/shm"
                                 : std::filesystem::temp_directory_path().string();
    gFolder = makeFolder(base, "mixfile-bench");
    const std::string runtime = makeFolder(base, "mixfile-bench-run");
    setenv("XDG_CONFIG_HOME", gFolder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
    tw::CarbonApplication::instance();
    int result = 1;
    if (CreateNibReference(CFSTR("main"), &nibRef) == noErr && LoadPictures()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        result = 0;
    }
    std::filesystem::remove_all(gFolder);
    std::filesystem::remove_all(runtime);
    return result;
}
