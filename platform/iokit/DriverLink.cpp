#include "iokit/DriverLink.h"

#include "kdriver/wire/SocketPath.h"
#include "kdriver/wire/WireSocket.h"
#include "mach/HostClock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::iokit {
namespace {

constexpr uint64_t kSpawnPoll = 10'000'000; // 10 ms
constexpr int kSpawnPolls = 1000;           // give a new driver 10 s

// A driver that a program started ends once it has had no client for this long.
constexpr const char* kSpawnedIdleSeconds = "30";

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    path[length] = 0;
    const std::string executable(path);
    return executable.substr(0, executable.rfind('/'));
}

// The one installed beside the running program, else the first on PATH.
std::string driverProgram()
{
    const std::string beside = executableFolder() + "/tidewell-driverd";
    return access(beside.c_str(), X_OK) == 0 ? beside : "tidewell-driverd";
}

// Detached for good: a session of its own, no descriptor of this process
// (so a pipe on our standard error still ends with us), standard error in a
// log beside the socket, and nobody's zombie.
void spawnDriver(const std::string& socketPath)
{
    const std::string program = driverProgram();
    const std::string log = socketPath.substr(0, socketPath.rfind('/') + 1) + "driverd.log";
    const char* argv[] = {"tidewell-driverd", "--socket", socketPath.c_str(), "--exit-idle", kSpawnedIdleSeconds,
                          nullptr};
    const pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        const int null = open("/dev/null", O_RDWR);
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (null < 0)
            _exit(127);
        if (logFd < 0)
            logFd = null;
        if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(logFd, 2) < 0)
            _exit(127);
        close_range(3, ~0u, 0);
        if (program.find('/') != std::string::npos)
            execv(program.c_str(), const_cast<char* const*>(argv));
        else
            execvp(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::mutex gSpawnMutex;
std::atomic<bool> gDriverLost{false};

// Says once why the layer will not use the driver's socket, so that a
// program that cannot reach its cards tells its user.
void sayRefused(const std::string& reason)
{
    static std::mutex mutex;
    static std::string said;
    std::lock_guard lock(mutex);
    if (reason.empty() || reason == said)
        return;
    said = reason;
    std::fprintf(stderr, "%s: not using the driver: %s\n", program_invocation_short_name, reason.c_str());
}

// refused: the socket is there but not the user's own.
int connectChecked(const std::string& socketPath, bool& refused)
{
    std::string reason;
    const int fd = wire::connectTrusted(socketPath, reason);
    refused = !reason.empty();
    sayRefused(reason);
    return fd;
}

} // namespace

void noteDriverLost() { gDriverLost.store(true); }

int connectToDriver()
{
    const std::string socketPath = wire::defaultDriverSocketPath();
    bool refused = false;
    int fd = connectChecked(socketPath, refused);
    const char* explicitPath = std::getenv("TIDEWELL_DRIVER");
    if (fd >= 0 || refused || gDriverLost.load() || (explicitPath && *explicitPath))
        return fd;
    std::lock_guard lock(gSpawnMutex);
    fd = connectChecked(socketPath, refused); // another thread may have started it
    if (fd >= 0 || refused)
        return fd;
    std::string error;
    if (!wire::prepareSocketFolder(socketPath, error)) {
        sayRefused(error);
        return -1;
    }
    spawnDriver(socketPath);
    for (int i = 0; i < kSpawnPolls && fd < 0 && !refused; ++i) {
        hostClock().sleepNanos(kSpawnPoll);
        fd = connectChecked(socketPath, refused);
    }
    return fd;
}

std::optional<wire::Message> awaitReply(int fd, wire::FrameReader& reader, std::vector<int>* receivedDescriptors)
{
    wire::Received received = reader.next(fd, wire::kMaxReplySize, receivedDescriptors);
    if (received.status != wire::Received::Ok || received.message.kind != wire::Kind::Reply)
        return std::nullopt;
    return std::move(received.message);
}

std::optional<wire::Message> exchange(int fd, wire::FrameReader& reader, const wire::Message& request,
                                      std::span<const int> sendDescriptors, std::vector<int>* receivedDescriptors)
{
    if (fd < 0 || !wire::sendMessage(fd, request, sendDescriptors, wire::kMaxRequestSize))
        return std::nullopt;
    return awaitReply(fd, reader, receivedDescriptors);
}

std::optional<std::vector<uint32_t>> listServices(uint64_t& seq)
{
    static std::mutex mutex;
    static int shared = -1;
    static std::string sharedPath;
    static wire::FrameReader reader;
    std::lock_guard lock(mutex);
    // Tests move the driver by changing TIDEWELL_DRIVER.
    if (shared >= 0 && sharedPath != wire::defaultDriverSocketPath()) {
        close(shared);
        shared = -1;
        reader = {};
    }
    wire::Message request;
    request.kind = wire::Kind::ListServices;
    // A driver that was restarted gets a fresh socket on the second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (shared < 0) {
            sharedPath = wire::defaultDriverSocketPath();
            shared = connectToDriver();
        }
        std::optional<wire::Message> reply = exchange(shared, reader, request);
        if (reply && reply->scalars.size() == 1 && reply->blob.size() % 4 == 0) {
            seq = reply->scalars[0];
            std::vector<uint32_t> cards(reply->blob.size() / 4);
            if (!cards.empty())
                std::memcpy(cards.data(), reply->blob.data(), reply->blob.size());
            return cards;
        }
        if (shared >= 0) {
            close(shared);
            noteDriverLost();
        }
        shared = -1;
        reader = {};
    }
    return std::nullopt;
}

} // namespace tw::iokit
