#include "JackServer.h"
#include "Polling.h"

#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

namespace {

std::atomic<int> gCount{0};

bool answers()
{
    jack_client_t* client = jack_client_open("tw-probe", JackNoStartServer, nullptr);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

// The store is the user's: one lock for all of the user's test runs, whatever
// temporary folder each was given.
std::string lockPath() { return "/tmp/tw-jack-" + std::to_string(getuid()) + ".lock"; }

} // namespace

// The last holder removes the file, so that no run leaves it behind. A lock
// taken on a file that was removed meanwhile counts for nothing: it is taken
// again on the file the path names now.
JackLock::JackLock(bool exclusive)
{
    const std::string path = lockPath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        struct stat held{}, named{};
        if (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) == 0 && fstat(fd_, &held) == 0 &&
            stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return;
        close(fd_);
        fd_ = -1;
    }
}

JackLock::~JackLock()
{
    if (fd_ < 0)
        return;
    // Exclusive at once only when no one else holds it; a process waiting
    // for it then finds the file gone and takes the lock anew.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        unlink(lockPath().c_str());
    close(fd_);
}

bool JackServer::installed() { return access("/usr/bin/jackd", X_OK) == 0 || access("/usr/local/bin/jackd", X_OK) == 0; }

JackServer::JackServer() : name_("tw-" + std::to_string(getpid()) + "-" + std::to_string(gCount++))
{
    if (!installed())
        return;
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    JackLock starting(false);
    pid_ = fork();
    if (pid_ == 0) {
        const int null = open(getenv("TW_JACKD_LOG") ? getenv("TW_JACKD_LOG") : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(null, 1);
        dup2(null, 2);
        // A loaded test machine can stall a client for a while: a long client
        // timeout keeps JACK from dropping it halfway through a test.
        execlp("jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-t", "20000", "-d", "dummy", "-r", "48000",
               "-p", "256", nullptr);
        _exit(127);
    }
    running_ = pid_ > 0 && pollUntil([] { return answers(); }, 10'000);
}

JackServer::~JackServer()
{
    if (pid_ > 0) {
        JackLock stopping(true);
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    unsetenv("JACK_DEFAULT_SERVER");
}
