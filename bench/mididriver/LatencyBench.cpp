// From a card's MIDI port to the plug-in's JACK source port: bytes go into
// the simulated card, through the driver's queue, the plug-in's input thread
// and parser and the MIDI server's ring, and out in a JACK cycle at the frame
// one period after their time stamp. jackd runs on its dummy backend at
// 48 kHz, 256 frames (5.33 ms a period).
//
// The time is from the bytes going in to the peer's cycle that brings them;
// frame_ms is to the frame they were placed at. A message that has not come
// within a second counts as lost (and as a second of time).
#include "JackServer.h"
#include "MidiServerProcess.h"
#include "Polling.h"
#include "TestJackClient.h"

#include "kdriver/testing/ScopedDriver.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string kCapture = "tidewell-midiserver:TVAX Lumaport (Bench) Port 1 capture";
constexpr int kLostAfterMs = 1000;

void BM_CardInputToJackPort(benchmark::State& state)
{
    if (!JackServer::installed()) {
        state.SkipWithError("jackd is not installed");
        return;
    }
    JackServer jack;
    tw::testing::ScopedDriver driver(R"([{"type":0,"name":"Bench"}])");
    const auto folder = std::filesystem::temp_directory_path() / ("tw-latency-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    TestJackClient peer("peer");
    MidiServerProcess server((folder / "setup.json").string());
    if (!jack.running() || !peer.ok() || !server.start(peer, kCapture) || !peer.connect(kCapture, peer.inName())) {
        state.SkipWithError("no JACK server, MIDI server or port");
        return;
    }
    // Input is read once the plug-in has started the card.
    pollUntil(
        [&] {
            driver.ctl({"midi-in", "0", "0", "FE"});
            return pollUntil([&] { return peer.arrivals() > 0; }, 200);
        },
        10'000);
    double worst = 0;
    double frames = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        peer.clearReceived();
        const uint64_t seen = peer.arrivals();
        const jack_time_t sent = jack_get_time();
        driver.ctl({"midi-in", "0", "0", "90", "3C", "40"});
        // Sleeps between looks: the peer's own cycles must not starve.
        if (!pollUntil([&] { return peer.arrivals() > seen; }, kLostAfterMs)) {
            ++lost;
            state.SetIterationTime(kLostAfterMs / 1e3);
            continue;
        }
        const double seconds = double(peer.lastArrival() - sent) / 1e6;
        worst = std::max(worst, seconds);
        if (!peer.frameTimes().empty())
            frames += double(peer.frameTimes().back() - sent) / 1e3;
        state.SetIterationTime(seconds);
    }
    const int64_t arrived = int64_t(state.iterations()) - lost;
    state.counters["lost"] = double(lost);
    state.counters["frame_ms"] = arrived > 0 ? frames / double(arrived) : 0;
    state.counters["worst_ms"] = worst * 1e3;
    server.stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CardInputToJackPort)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
