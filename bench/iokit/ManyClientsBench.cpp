// Many client processes reading card status through the IOKit layer from one
// tidewell-driverd at once: the calls of all of them per second and the
// spread of one call's time. Beside it, a bare round trip through shared
// memory between two processes, the floor of any call between processes.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Forks client processes that hammer one private daemon with status reads for a fixed time, and
// separately times a number bounced between two processes. The parent starts the daemon and maps
// shared memory before forking, so children inherit both the socket setting and the mapping. Each
// child reports whether it connected, waits for the common start signal, then fills its own result
// slot. The parent reads the counts and histograms only after reaping the children, then merges
// them into throughput and percentiles.
constexpr int kCards = 4;
constexpr auto kRunTime = std::chrono::milliseconds(500);
// Call times in buckets of 50 ns up to 2 ms; beyond, the last bucket.
constexpr uint64_t kBucketNanos = 50;
constexpr size_t kBuckets = 40000;

// One slot has one writing child. Only ready is polled while that child runs, so it alone is
// atomic; the plain fields are read after the child has exited. Ready is 0 while opening, 1 once
// connected and -1 on failure.
struct ClientResult {
    std::atomic<int> ready;
    uint64_t calls;
    uint64_t failures;
    uint64_t elapsedNanos;
    uint32_t histogram[kBuckets];
};

// The start signal and every client's result, in memory the children share.
struct Shared {
    explicit Shared(size_t clients)
        : size(sizeof(std::atomic<int>) + sizeof(ClientResult) * clients),
          memory(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)),
          go(*new (memory) std::atomic<int>(0))
    {
        for (size_t i = 0; i < clients; ++i)
            results.push_back(new (static_cast<char*>(memory) + sizeof(go) + i * sizeof(ClientResult)) ClientResult{});
    }
    // Runs in the parent only, because clients leave through _exit without unwinding.
    ~Shared() { munmap(memory, size); }
    // Declaration order matters here: size must be initialised before memory, which maps that many
    // bytes, and memory before go, which is constructed inside it.
    const size_t size;
    void* const memory;
    std::atomic<int>& go;
    // The vector itself is private to each process, but its pointers stay valid after fork because
    // the child inherits the mapping at the same address.
    std::vector<ClientResult*> results;
};

// Percentile p (0..1) of all clients' call times, in microseconds.
double percentile(const std::vector<ClientResult*>& results, double p)
{
    uint64_t total = 0;
    for (const ClientResult* r : results)
        total += r->calls;
    // A zero-based rank: with 1000 calls and p = 0.5 it is 500, so the search ends in the bucket
    // holding the 501st fastest call.
    const auto wanted = uint64_t(double(total) * p);
    uint64_t seen = 0;
    for (size_t bucket = 0; bucket < kBuckets; ++bucket) {
        for (const ClientResult* r : results)
            seen += r->histogram[bucket];
        // Reports the bucket's upper edge, so bucket 3, for 150 to 199 ns, yields 0.2
        // microseconds.
        if (seen > wanted)
            return double((bucket + 1) * kBucketNanos) / 1000.0;
    }
    // Reached when no calls were recorded, and then gives the histogram's limit of 2000
    // microseconds.
    return double(kBuckets * kBucketNanos) / 1000.0;
}

// Takes the card's zero-based place in iteration order and returns 0 if matching fails or there
// are too few services. The walk goes on past the chosen card so that every service handle
// obtained is released.
io_connect_t openCard(int card)
{
    io_iterator_t iterator = 0;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator) !=
        kIOReturnSuccess)
        return 0;
    io_connect_t connection = 0;
    for (int i = 0; io_service_t service = IOIteratorNext(iterator); ++i) {
        if (i == card)
            IOServiceOpen(service, mach_task_self(), 0, &connection);
        IOObjectRelease(service);
    }
    IOObjectRelease(iterator);
    return connection;
}

// Runs in the forked child and must not return: unwinding into the benchmark there would run the
// inherited Daemon's destructor and stop the driver for all clients.
[[noreturn]] void runClient(Shared& shared, ClientResult& result, int card)
{
    const io_connect_t connection = openCard(card);
    // Failure is published too, since the parent waits for a nonzero value from every client
    // before it gives the start signal.
    result.ready.store(connection ? 1 : -1);
    if (!connection)
        _exit(1);
    while (shared.go.load() == 0)
        std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + kRunTime;
    Clock::time_point now = start;
    // The deadline is checked between calls, so the last call may finish after it; elapsedNanos
    // therefore records the real span.
    while (now < end) {
        uint64_t words[3];
        uint32_t count = 3;
        if (IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words, &count) != kIOReturnSuccess)
            ++result.failures;
        // One clock reading ends this call and starts the next, so the intervals leave no gaps,
        // and each includes the previous pass's bookkeeping. Failed calls are timed and counted in
        // calls as well.
        const Clock::time_point after = Clock::now();
        const auto nanos = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(after - now).count());
        // A call of 1234 ns lands in bucket 24; one of 2.5 ms would give 50000 and is held to the
        // last bucket, 39999.
        ++result.histogram[std::min<uint64_t>(nanos / kBucketNanos, kBuckets - 1)];
        ++result.calls;
        now = after;
    }
    result.elapsedNanos = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count());
    IOServiceClose(connection);
    _exit(0);
}

// A tidewell-driverd of the benchmark's own, on a socket in a fresh folder.
class Daemon {
public:
    Daemon()
    {
        std::string pattern = (fs::temp_directory_path() / "tidewell-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards. On failure folder_ stays empty and pid_ stays 0.
        if (!mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        const std::string socket = folder_ + "/driver.sock";
        std::string cards = "[";
        for (int i = 0; i < kCards; ++i)
            cards += std::string(i ? "," : "") + "{\"type\":" + std::to_string(i % 5) + "}";
        cards += "]";
        const std::string cardsFile = folder_ + "/cards.json";
        FILE* file = std::fopen(cardsFile.c_str(), "w");
        std::fputs(cards.c_str(), file);
        std::fclose(file);
        const char* argv[] = {TW_DRIVERD, "--socket", socket.c_str(), "--cards", cardsFile.c_str(), nullptr};
        if (posix_spawn(&pid_, TW_DRIVERD, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = 0;
        // Set in the parent before any client is forked, so each one inherits it.
        setenv("TIDEWELL_DRIVER", socket.c_str(), 1);
        // Waits for the socket file to appear, for about 5 seconds at least before giving up.
        for (int i = 0; i < 1000 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Daemon()
    {
        // The zero check matters because kill with pid 0 signals the caller's whole process group.
        // Waiting for the exit keeps the folder in place until the daemon is gone.
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("TIDEWELL_DRIVER");
        if (!folder_.empty())
            fs::remove_all(folder_);
    }
    // Tells that the spawn succeeded, not that the socket has appeared.
    bool running() const { return pid_ != 0; }

private:
    std::string folder_;
    pid_t pid_ = 0;
};

void BM_ClientsReadingStatus(benchmark::State& state)
{
    const auto clients = size_t(state.range(0));
    Daemon daemon;
    if (!daemon.running()) {
        state.SkipWithError("no driver");
        return;
    }
    Shared shared(clients);
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (size_t i = 0; i < clients; ++i) {
            const pid_t child = fork();
            // Clients are dealt round the cards: 50 clients on 4 cards make 13, 13, 12 and 12.
            if (child == 0)
                runClient(shared, *shared.results[i], int(i % kCards));
            children.push_back(child);
        }
        bool allReady = false;
        while (!allReady) {
            // Holds the start until every slot is nonzero, so process creation and opening the
            // card stay out of the clients' measured time.
            allReady = true;
            for (size_t i = 0; i < clients; ++i)
                allReady = allReady && shared.results[i]->ready.load() != 0;
            std::this_thread::yield();
        }
        shared.go.store(1);
        bool allFine = true;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            // Every child is reaped even after one has failed, because only this check is
            // short-circuited, not the wait above it.
            allFine = allFine && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!allFine) {
            state.SkipWithError("a client failed");
            break;
        }
    }
    const std::vector<ClientResult*>& results = shared.results;
    uint64_t calls = 0, failures = 0, longest = 0;
    for (const ClientResult* result : results) {
        calls += result->calls;
        failures += result->failures;
        longest = std::max(longest, result->elapsedNanos);
    }
    // Divides by the slowest client's span: 200000 calls in all over 0.5 s give 400000 per second.
    state.counters["calls_per_s"] = longest ? double(calls) * 1e9 / double(longest) : 0;
    state.counters["median_us"] = percentile(results, 0.5);
    state.counters["p99_us"] = percentile(results, 0.99);
    state.counters["p999_us"] = percentile(results, 0.999);
    state.counters["failures"] = double(failures);
}
// One iteration per run is required, since go and the result slots are never reset: a second pass
// would find the start signal already given and add to the old counts.
BENCHMARK(BM_ClientsReadingStatus)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two processes passing a number back and forth through one shared cache
// line, both spinning.
void BM_SharedMemoryRoundTrip(benchmark::State& state)
{
    struct Line {
        // The alignment puts ping and pong 64 bytes apart, so the parent's writes and the child's
        // do not fall in the same 64-byte block.
        alignas(64) std::atomic<uint64_t> ping;
        alignas(64) std::atomic<uint64_t> pong;
    };
    void* memory = mmap(nullptr, sizeof(Line), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto& line = *new (memory) Line{};
    const pid_t child = fork();
    if (child == 0) {
        // Matches the initial ping of zero, so the child answers nothing until the first number,
        // 1, arrives.
        uint64_t seen = 0;
        while (seen != UINT64_MAX) {
            const uint64_t ping = line.ping.load();
            if (ping != seen) {
                seen = ping;
                line.pong.store(ping);
            }
        }
        _exit(0);
    }
    std::vector<uint64_t> nanos;
    // Room for about a million samples up front keeps vector growth from disturbing the loop until
    // that many are stored.
    nanos.reserve(1 << 20);
    uint64_t sequence = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        line.ping.store(++sequence);
        while (line.pong.load() != sequence) {
        }
        nanos.push_back(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()));
    }
    // The largest value is the stop signal: the child echoes it, leaves its loop and exits, which
    // lets the wait below finish.
    line.ping.store(UINT64_MAX);
    waitpid(child, nullptr, 0);
    munmap(memory, sizeof(Line));
    std::sort(nanos.begin(), nanos.end());
    state.counters["median_us"] = nanos.empty() ? 0 : double(nanos[nanos.size() / 2]) / 1000.0;
}
BENCHMARK(BM_SharedMemoryRoundTrip)->MinTime(0.5);

} // namespace

BENCHMARK_MAIN();
