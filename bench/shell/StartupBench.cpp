// TVAX Mixer with three cards: in-process against a simulated driver, the
// time from the start to the first shown window and the resident memory then;
// as the programs themselves, the CPU they take while three windows stand
// idle with their timers running.
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/main.h"

#include "carbon/Carbon.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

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

// The programs themselves, TVAX Mixer showing the three cards' windows,
// each card's signals silent: the share of one core that the mixer's process
// and the driver's take while nobody touches them, and the mixer's resident
// memory.
struct ProcessUse {
    double seconds = 0;
    double residentMegabytes = 0;
};

ProcessUse processUse(qint64 pid)
{
    ProcessUse use;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: utime and stime are
    // the 12th and 13th of them.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    use.seconds = ticks / double(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            use.residentMegabytes = std::stod(line.substr(6)) / 1024.0;
    return use;
}

void ProgramIdleThreeWindows(benchmark::State& state)
{
    Folders folders;
    const std::string socket = (folders.root / "runtime" / "driver.sock").string();
    const std::string cards = (folders.root / "cards.json").string();
    std::ofstream(cards) << kThreeCards;
    std::ofstream(folders.root / "config" / "tvax-mixer.json")
        << R"json({"Mixer (Studio)": 1, "Mixer (Live)": 1, "Mixer (Desk)": 1})json";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIDEWELL_DRIVER", QString::fromStdString(socket));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess driver, mixer;
    driver.setProcessEnvironment(environment);
    driver.start(TW_DRIVERD, {"--socket", QString::fromStdString(socket), "--cards", QString::fromStdString(cards)});
    driver.waitForStarted();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mixer.setProcessEnvironment(environment);
    mixer.start(TW_MIXER_PROGRAM, {});
    mixer.waitForStarted();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (auto _ : state) {
        const ProcessUse mixer0 = processUse(mixer.processId()), driver0 = processUse(driver.processId());
        QElapsedTimer wall;
        wall.start();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const ProcessUse mixer1 = processUse(mixer.processId()), driver1 = processUse(driver.processId());
        state.counters["mixer_core_share_pct"] = (mixer1.seconds - mixer0.seconds) / seconds * 100;
        state.counters["driver_core_share_pct"] = (driver1.seconds - driver0.seconds) / seconds * 100;
        state.counters["mixer_resident_MB"] = mixer1.residentMegabytes;
    }
    for (QProcess* p : {&mixer, &driver}) {
        p->terminate();
        p->waitForFinished();
    }
}
BENCHMARK(ProgramIdleThreeWindows)->Unit(benchmark::kSecond)->Iterations(1);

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
