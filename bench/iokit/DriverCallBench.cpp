// One driver call through the IOKit layer to the simulated driver and back.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/testing/ScopedDriver.h"

#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds its own simulated driver first, then opens a connection to the first
// service the iterator yields, repeats one call in the timed loop and closes the connection while
// the driver still exists. Status reading stops at the first failing call, and the meter benchmark
// sets up signals and registers before timing starts. Matching, iteration and opening stay outside
// the loops, so only the call itself is measured.
io_connect_t openFirstCard()
{
    io_iterator_t iterator = 0;
    IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator);
    const io_service_t service = IOIteratorNext(iterator);
    io_connect_t connection = 0;
    IOServiceOpen(service, mach_task_self(), 0, &connection);
    IOObjectRelease(service);
    IOObjectRelease(iterator);
    return connection;
}

void BM_ReadStatus(benchmark::State& state)
{
    tw::testing::ScopedDriver driver;
    const io_connect_t connection = openFirstCard();
    for (auto _ : state) {
        uint64_t words[3];
        // The count goes in as the capacity of words and comes back as the number filled in, so it
        // is set afresh for every call.
        uint32_t count = 3;
        if (IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words, &count) != kIOReturnSuccess) {
            state.SkipWithError("ReadStatus failed");
            break;
        }
        // Keeps the compiler from treating the result as unused.
        benchmark::DoNotOptimize(words);
    }
    IOServiceClose(connection);
}
BENCHMARK(BM_ReadStatus)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_WriteFifoWord(benchmark::State& state)
{
    tw::testing::ScopedDriver driver(R"([{"type":0}])");
    const io_connect_t connection = openFirstCard();
    uint64_t word = 0;
    for (auto _ : state) {
        uint64_t reply = 0;
        uint32_t count = 1;
        // The index sits above the low 16 bits, which stay zero, and wraps after 1455: word 1457
        // gives index 1 and sends 65536.
        const uint64_t in = (word++ % 1456) << 16;
        IOConnectCallScalarMethod(connection, kSelWriteFifoWord, &in, 1, &reply, &count);
        benchmark::DoNotOptimize(reply);
    }
    IOServiceClose(connection);
}
BENCHMARK(BM_WriteFifoWord)->Repetitions(9)->ReportAggregatesOnly(true);

// The meter block with every input and playback sounding: the simulation's
// heaviest call, read at every mixer tick.
void BM_ReadMeters(benchmark::State& state)
{
    tw::testing::ScopedDriver driver(R"([{"type":2}])");
    std::vector<std::string> signals{"set", "0"};
    for (int k = 0; k < 26; ++k) {
        signals.push_back("signal.in" + std::to_string(k) + "=sine:-6");
        signals.push_back("signal.play" + std::to_string(k) + "=noise:-12");
    }
    driver.ctl(signals);
    const io_connect_t connection = openFirstCard();
    // Fills registers 0x400 to 0x6A3 with one value before timing, so these writes cost the
    // measured loop nothing.
    for (int pair = 0; pair < 676; ++pair) {
        const uint64_t write[] = {uint64_t(0x400 + pair), 0x40004000};
        IOConnectCallScalarMethod(connection, kSelWriteRegister, write, 2, nullptr, nullptr);
    }
    const uint64_t shown[] = {1, 1, 1};
    for (auto _ : state) {
        PEAK_RMS_LEVEL block;
        // The size is both capacity and result, so each pass restores it before the call.
        size_t size = sizeof(block);
        IOConnectCallMethod(connection, kSelReadMeters, shown, 3, nullptr, 0, nullptr, nullptr, &block, &size);
        benchmark::DoNotOptimize(block);
    }
    IOServiceClose(connection);
}
BENCHMARK(BM_ReadMeters)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
