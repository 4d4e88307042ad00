// The mixer's gain path on a 4810 card through the simulated driver.
#include "mixer/core/MixerWindow.h"

#include "bench/mixer/MixerBenchSupport.h"
#include "kdriver/testing/ScopedDriver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Desk {
    Desk() : driver(R"([{"type":2,"name":"Desk"}])")
    {
        tw::bench::openMixerResources();
        mixer = std::make_unique<MixerWindow>(0);
        SetMonitorDefaults(mixer->monitor);
        for (int s = 52; s < 80; s++)
            mixer->sliders[s].pos[0] = 856;
        // Every other channel strip up on bus 0, so an output move changes half
        // of its row.
        for (int s = 0; s < 52; s += 2) {
            mixer->sliders[s].pos[0] = static_cast<int16_t>(600 + s);
            mixer->sliders[s].pan[0] = 112;
            mixer->sliders[s].set_volume(0, false);
        }
        driver.ctl({"log", "--clear"});
    }
    // The writes that one more call sends, counted in a log cleared just
    // before it: the driver's log keeps too few entries for a whole run.
    template <typename Action>
    double writesOfOne(Action action)
    {
        driver.ctl({"log", "--clear"});
        action();
        return double(driver.ctl({"log", "--clear"}).size());
    }

    tw::testing::ScopedDriver driver;
    std::unique_ptr<MixerWindow> mixer;
};

// The lock re-send: all 1456 cross-points forced out.
void BM_UpdateAllForced(benchmark::State& state)
{
    Desk desk;
    desk.mixer->writeMode = kWriteForce;
    for (auto _ : state)
        desk.mixer->UpdateAll();
    state.counters["writes/iter"] = desk.writesOfOne([&] { desk.mixer->UpdateAll(); });
}
BENCHMARK(BM_UpdateAllForced)->Unit(benchmark::kMillisecond);

// The same re-send without the driver in the way: the monitoring rules alone,
// on a card marked failed, which takes no writes.
void BM_UpdateAllRecompute(benchmark::State& state)
{
    Desk desk;
    desk.mixer->hardware.failed = 1;
    desk.mixer->writeMode = kWriteForce;
    for (auto _ : state)
        desk.mixer->UpdateAll();
}
BENCHMARK(BM_UpdateAllRecompute)->Unit(benchmark::kMicrosecond);

// An output fader moving between two positions: 104 cross-points recomputed,
// the changed ones written.
void BM_OutputFaderMove(benchmark::State& state)
{
    Desk desk;
    slider& output = desk.mixer->sliders[52];
    short position = 856;
    auto move = [&] {
        position = position == 856 ? 1000 : 856;
        output.move_slider1(position, true);
    };
    for (auto _ : state)
        move();
    state.counters["writes/iter"] = desk.writesOfOne(move);
}
BENCHMARK(BM_OutputFaderMove)->Unit(benchmark::kMicrosecond);

// The same move without the driver in the way: the laws and the monitoring
// rules alone.
void BM_OutputFaderRecompute(benchmark::State& state)
{
    Desk desk;
    desk.mixer->hardware.failed = 1;
    slider& output = desk.mixer->sliders[52];
    short position = 856;
    for (auto _ : state) {
        position = position == 856 ? 1000 : 856;
        output.move_slider1(position, true);
    }
}
BENCHMARK(BM_OutputFaderRecompute)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
