#pragma once
// The simulated driver served on a Unix socket: one thread accepts, one
// thread per connection answers it, and the awake ones among them watch
// every connection's call channel. The daemon and the in-process test driver
// both run this.
#include "kdriver/server/ChannelWatch.h"
#include "kdriver/server/SocketLock.h"
#include "kdriver/sim/Simulation.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <sys/types.h>

namespace tw::kdriver {

class DriverSession;

class DriverServer {
public:
    explicit DriverServer(const std::vector<CardConfig>& cards);
    ~DriverServer();
    DriverServer(const DriverServer&) = delete;
    DriverServer& operator=(const DriverServer&) = delete;

    // Binds the socket (its folder made 0700 when missing) and starts serving.
    // False with a message when another driver serves the path, the folder is
    // not the user's alone, or the socket cannot be bound.
    bool start(const std::string& socketPath, std::string& error);
    // Closes every connection and removes the socket.
    void stop();

    Simulation& simulation() { return simulation_; }

    // Host-clock nanoseconds since the last client left (or since start),
    // while none is connected; nothing while one is.
    std::optional<uint64_t> idleNanos();

private:
    void acceptLoop();
    void reapFinished();
    void publish(bool published, uint32_t card, uint64_t seq);
    // Counts a connection of the peer process in, unless it or the server holds too many.
    bool admit(pid_t peer);
    void sessionEnded(pid_t peer);

    Simulation simulation_;
    ChannelWatch watch_;
    std::string socketPath_;
    SocketLock lock_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::thread acceptThread_;
    std::mutex sessionsMutex_;
    std::list<std::unique_ptr<DriverSession>> sessions_;
    std::mutex countsMutex_; // the counts of connections, and the idle time
    size_t connected_ = 0;
    std::map<pid_t, size_t> sessionsOf_;
    uint64_t idleSince_ = 0;
};

} // namespace tw::kdriver
