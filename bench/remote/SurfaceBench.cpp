// The control surface against a mixer window of a simulated card, over a
// JACK server of the benchmark's own (dummy backend, 48 kHz, 256 frames:
// 5.33 ms a period):
// - a surface fader message to the card's gain write: JACK, the hub's
//   receive thread, the main queue, the strip and the driver call;
// - a bank change: the messages that reach the surface, only what changed
//   passing the hub's caches;
// - the hub's start without a JACK server, which the mixer's start-up waits for.
#include "JackServer.h"
#include "JackSurface.h"
#include "MixerBenchSupport.h"
#include "Polling.h"

#include "carbon/CarbonApplication.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/remote/MidiHub.h"
#include "mixer/shell/Preferences.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using tw::surface::Bytes;
using tw::surface::JackSurface;

constexpr int kBankRight = 47;
constexpr int kBankLeft = 46;

void runMainLoop() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A mixer window of a Lumaport with the hub connected to a surface, both
// ways carrying data.
struct Rig {
    Rig()
    {
        tw::bench::openMixerResources();
        tw::CarbonApplication::instance();
        driver = std::make_unique<tw::testing::ScopedDriver>(R"([{"type":0,"name":"Bench"}])");
        {
            JackLock opening(false);
            surface = std::make_unique<JackSurface>("surface");
        }
        WriteReg("MIDI input name", "surface out");
        WriteReg("MIDI output name", "surface in");
        EnableMidi = 1;
        LCDSupport = 1;
        eventQueue = GetMainEventQueue();
        const EventTypeSpec spec{kEventClassMidi, kEventMidiMessage};
        InstallApplicationEventHandler(NewEventHandlerUPP(MIDIEventHandler), 1, &spec, nullptr, &handler);
        midiHub = new MidiHub(midi_callback);
        {
            JackLock opening(false);
            midiHub->start();
        }
        mixer = std::make_unique<MixerWindow>(0);
        gMixerWindow[0] = mixer.get();
        gCard = 0;
        NumDevs = 1;
        ready = surface->ok() && midiHub->connected && midiHub->destination && carrying();
    }
    ~Rig()
    {
        gMixerWindow[0] = nullptr;
        mixer.reset();
        midiHub->stop();
        delete midiHub;
        midiHub = nullptr;
        RemoveEventHandler(handler);
        surface.reset();
    }

    bool carrying()
    {
        const bool in = pollUntil([&] {
            const double before = mixer->sliders[1].posNorm[mixer->sliders[1].bus];
            surface->fader(2, before > 0.5 ? 100 : 900);
            return pollUntil([&] {
                runMainLoop();
                return mixer->sliders[1].posNorm[mixer->sliders[1].bus] != before;
            }, 50);
        }, 10'000);
        const bool out = pollUntil([&] {
            mixer->sliders[0].move_slider1(short(mixer->sliders[0].pos[mixer->sliders[0].bus] ^ 8), true);
            return pollUntil([&] { return surface->poll() > 0; }, 50);
        }, 10'000);
        return in && out;
    }

    // The card's last written values of the first strip's two cross-points.
    std::pair<uint32_t, uint32_t> firstStripWrites()
    {
        const int left = mixer->sliders[0].bus * 104;
        return {mixer->hardware.sentCache[left], mixer->hardware.sentCache[left + 52]};
    }

    // False, and the benchmark skipped, without a working rig.
    bool usable(benchmark::State& state)
    {
        if (!JackServer::installed())
            state.SkipWithError("jackd is not installed");
        else if (!jack.running() || !ready)
            state.SkipWithError("no JACK server or no connection");
        return JackServer::installed() && jack.running() && ready;
    }

    // The messages that reach the surface in the next 600 ms (a few of the
    // window's LCD flushes), the loop probe aside.
    size_t arrivals()
    {
        surface->clearLog();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < until) {
            runMainLoop();
            surface->poll();
        }
        size_t count = 0;
        for (const auto& message : surface->log())
            count += message.bytes != Bytes{0x9F, 0x7F, 0x5A};
        return count;
    }

    JackServer jack;
    std::unique_ptr<tw::testing::ScopedDriver> driver;
    std::unique_ptr<JackSurface> surface;
    std::unique_ptr<MixerWindow> mixer;
    EventHandlerRef handler = nullptr;
    bool ready = false;
};

void BM_SurfaceFaderToGainWrite(benchmark::State& state)
{
    Rig rig;
    if (!rig.usable(state))
        return;
    // The first strip's outputs at 0 dB, so that every move changes its gains.
    const int bus = rig.mixer->sliders[0].bus;
    rig.mixer->sliders[52 + 2 * bus].move_slider1(856, true);
    rig.mixer->sliders[53 + 2 * bus].move_slider1(856, true);
    std::vector<double> times;
    int resent = 0;
    int value = 200;
    for (auto _ : state) {
        value = value == 200 ? 900 : 200;
        const auto before = rig.firstStripWrites();
        jack_time_t sent = 0;
        // A loaded machine can make JACK drop a cycle's MIDI: sent again,
        // timed from the last send.
        for (int tries = 0; tries < 10 && rig.firstStripWrites() == before; ++tries) {
            if (tries > 0)
                ++resent;
            sent = rig.surface->now();
            rig.surface->fader(1, value);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (rig.firstStripWrites() == before && std::chrono::steady_clock::now() < giveUp)
                runMainLoop();
        }
        if (rig.firstStripWrites() == before) {
            state.SkipWithError("fader messages went missing");
            return;
        }
        const double seconds = double(rig.surface->now() - sent) / 1e6;
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["p90_ms"] = times[times.size() * 9 / 10] * 1e3;
    state.counters["worst_ms"] = times.back() * 1e3;
    state.counters["resent"] = resent;
}
BENCHMARK(BM_SurfaceFaderToGainWrite)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_BankChangeMessages(benchmark::State& state)
{
    Rig rig;
    if (!rig.usable(state))
        return;
    // Sixteen strips at sixteen fader positions: every fader changes.
    for (int s = 0; s < 16; ++s)
        rig.mixer->sliders[s].move_slider1(short(100 + 50 * s), true);
    rig.arrivals();
    size_t total = 0;
    int changes = 0;
    for (auto _ : state) {
        const int note = changes % 2 ? kBankLeft : kBankRight;
        rig.surface->press(note);
        rig.surface->release(note);
        total += rig.arrivals();
        ++changes;
    }
    state.counters["messages"] = double(total) / changes;
    // Everything a bank shows, sent with the caches emptied.
    midiHub->start();
    rig.mixer->init_controller();
    state.counters["without_caches"] = double(rig.arrivals());
}
BENCHMARK(BM_BankChangeMessages)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_HubStartWithoutJack(benchmark::State& state)
{
    tw::bench::openMixerResources();
    setenv("JACK_DEFAULT_SERVER", "tw-bench-no-server", 1);
    WriteReg("MIDI input name", "surface out");
    MidiHub hub(midi_callback);
    for (auto _ : state) {
        hub.start();
        hub.stop();
    }
    unsetenv("JACK_DEFAULT_SERVER");
}
BENCHMARK(BM_HubStartWithoutJack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
