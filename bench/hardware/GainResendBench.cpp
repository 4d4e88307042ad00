// A full re-send of the gain matrix, as the lock watch does once a card's link
// is stable: every cross-point in force mode, through the IOKit layer to an
// in-process driver.
#include "mixer/core/CHardware.h"

#include "deviceif/StatusWords.h"
#include "kdriver/testing/ScopedDriver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

void BM_FullGainResend(benchmark::State& state)
{
    const int type = int(state.range(0));
    tw::testing::ScopedDriver driver(R"([{"type":)" + std::to_string(type) + R"(,"name":"Bench"}])");
    auto hardware = std::make_unique<CHardware>();
    if (hardware->OpenDriver(0) < 1 || hardware->failed) {
        state.SkipWithError("card did not open");
        return;
    }
    int gain = 32768;
    for (auto _ : state) {
        for (int index = 0; index < kCrossPoints; ++index)
            benchmark::DoNotOptimize(hardware->WriteVolume2k(index, gain, 1));
        state.PauseTiming();
        driver.ctl({"log", "--clear"});
        ++gain;
        state.ResumeTiming();
    }
    if (hardware->failed)
        state.SkipWithError("card failed during the re-send");
    state.SetItemsProcessed(state.iterations() * kCrossPoints);
    hardware->DriverClose();
}

// What one request and reply over a Unix socket between two threads costs on
// this machine, with no driver behind it: the floor under every driver call.
void BM_SocketRoundTripFloor(benchmark::State& state)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::thread echo([fd = pair[1]] {
        char buffer[64];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            if (write(fd, buffer, size_t(n)) != n)
                return;
    });
    char message[32] = {};
    for (auto _ : state) {
        if (write(pair[0], message, sizeof message) != ssize_t(sizeof message) ||
            read(pair[0], message, sizeof message) <= 0) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    close(pair[0]);
    echo.join();
    close(pair[1]);
}

BENCHMARK(BM_SocketRoundTripFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullGainResend)->Arg(k4810)->ArgName("cardType")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullGainResend)->Arg(kLumaport)->ArgName("cardType")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
