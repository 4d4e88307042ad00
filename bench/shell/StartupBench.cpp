// TVAX Mixer's start-up with three cards, in-process against a simulated
// driver: the time from the start to the first shown window, the resident
// memory then, and the main thread's CPU time while three windows stand idle
// with their timers running.
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/main.h"

#include "carbon/Carbon.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* kThreeCards = R"([{"type":0,"name":"Studio"},{"type":3,"name":"Live"},{"type":4,"name":"Desk"}])";

// Preferences, mix files and the driver's socket of the run, removed after.
struct Folders {
    Folders()
    {
        root = fs::temp_directory_path() / ("tvax-mixer-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "config");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    ~Folders() { fs::remove_all(root); }
    fs::path root;
};

// Runs the shell; shown runs once the application is shown and its windows
// are restored.
void runMixer(std::function<void()> shown)
{
    QTimer::singleShot(0, [shown] { QMetaObject::invokeMethod(qApp, shown, Qt::QueuedConnection); });
    MixerApplicationMain();
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void StartupToFirstWindow(benchmark::State& state)
{
    Folders folders;
    tw::testing::ScopedDriver driver(kThreeCards);
    double resident = 0;
    for (auto _ : state) {
        QElapsedTimer started;
        started.start();
        double seconds = 0;
        runMixer([&] {
            seconds = double(started.nsecsElapsed()) / 1e9;
            resident = residentMegabytes();
            QuitApplicationEventLoop();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["resident_MB"] = resident;
}
BENCHMARK(StartupToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Share of one core that the main thread takes while three shown windows
// tick for two seconds.
void IdleThreeWindows(benchmark::State& state)
{
    Folders folders;
    tw::testing::ScopedDriver driver(kThreeCards);
    for (auto _ : state) {
        double share = 0;
        double cpu0 = 0;
        QElapsedTimer wall;
        runMixer([&] {
            for (int i = 0; i < NumDevs; ++i)
                gMixerWindow[i]->DrawWindow();
            cpu0 = threadSeconds();
            wall.start();
            QTimer::singleShot(2000, [&] {
                share = (threadSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
                QuitApplicationEventLoop();
            });
        });
        state.counters["main_thread_core_share_pct"] = share * 100;
    }
}
BENCHMARK(IdleThreeWindows)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
