/*
 * Serves the simulation on a Unix socket and keeps the books on its connections. The accept thread
 * counts each new connection against the limits, puts its session in the list and starts it; the
 * session reports its own end through a callback. An ended session stays in the list until the
 * next accept or stop joins its thread. Simulation events arrive through publish and go to the
 * sessions in the list. One mutex guards that list, another the counts and the idle time.
 */
#include "kdriver/server/DriverServer.h"

#include "kdriver/server/DriverSession.h"
#include "kdriver/wire/SocketPath.h"
#include "kdriver/wire/WireSocket.h"
#include "mach/HostClock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::kdriver {
namespace {

// A thread per connection: not without bound, and not all for one program.
// One program may hold a connection to every card and as many again for its
// watches and queries. Each may have a call channel.
constexpr size_t kMaxSessions = ChannelWatch::kMaxChannels;
constexpr size_t kMaxSessionsPerProcess = 2 * Simulation::kMaxCards;

// Gives 0 when the credentials cannot be read, so such connections share one count.
pid_t peerProcess(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
}

} // namespace

// Half the cores at most watch the channels, so that with many clients busy
// the rest go to the clients.
DriverServer::DriverServer(const std::vector<CardConfig>& cards)
    : simulation_(cards), watch_(std::max(1u, std::thread::hardware_concurrency() / 2))
{
    simulation_.setEventSink(
        [this](bool published, uint32_t card, uint64_t seq) { publish(published, card, seq); });
}

// The sink captures this, so it is taken out before the object goes.
DriverServer::~DriverServer()
{
    stop();
    simulation_.setEventSink(nullptr);
}

bool DriverServer::start(const std::string& socketPath, std::string& error)
{
    sockaddr_un address{};
    // The path needs room for its closing zero: with the 108 bytes Linux gives sun_path, 107
    // characters fit.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        error = "socket path too long: " + socketPath;
        return false;
    }
    // The lock has to be held before the unlink below, which would otherwise take the socket away
    // from a driver still serving there.
    if (!wire::prepareSocketFolder(socketPath, error) || !lock_.acquire(socketPath, error))
        return false;
    unlink(socketPath.c_str()); // a stale socket of a driver that died
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Nobody can connect before listen, so the mode is right before anyone may.
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd_, 64) != 0) {
        // The message is built before close, which may change errno.
        error = "cannot listen at " + socketPath + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            close(listenFd_);
        listenFd_ = -1;
        lock_.release();
        return false;
    }
    socketPath_ = socketPath;
    {
        std::lock_guard lock(countsMutex_);
        // Idle time runs from here, so a driver that nobody ever connects to can reach its limit
        // too.
        idleSince_ = hostClock().nowNanos();
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void DriverServer::stop()
{
    // A negative listenFd_ means not serving, which makes a second stop, or one without a start,
    // harmless.
    if (listenFd_ < 0)
        return;
    const uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
    // Once the accept thread is joined no session can be added, so the list taken below is
    // complete.
    acceptThread_.join();
    close(listenFd_);
    close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    // Removed while the lock is still held; after the release, another driver may already have
    // bound its own socket at this path.
    unlink(socketPath_.c_str());
    lock_.release();
    std::list<std::unique_ptr<DriverSession>> sessions;
    {
        std::lock_guard lock(sessionsMutex_);
        // Taken out so that the joins happen without the mutex: a session thread whose command
        // raises an event may need it in publish.
        sessions.swap(sessions_);
    }
    // All are told to end before any is joined, so they wind down side by side.
    for (auto& session : sessions)
        session->shutDown();
    sessions.clear(); // joins
}

void DriverServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listening socket, so a stop wins over waiting clients.
        if (fds[1].revents)
            return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        reapFinished();
        const pid_t peer = peerProcess(fd);
        if (!admit(peer)) {
            close(fd);
            continue;
        }
        auto session = std::make_unique<DriverSession>(simulation_, watch_, fd, [this, peer] { sessionEnded(peer); });
        DriverSession* started = session.get();
        {
            std::lock_guard lock(sessionsMutex_);
            sessions_.push_back(std::move(session));
        }
        // Started only once listed, so that no event after its subscription misses it. The pointer
        // stays good, as only this thread, or stop after joining it, removes sessions.
        started->start();
    }
}

bool DriverServer::admit(pid_t peer)
{
    std::lock_guard lock(countsMutex_);
    size_t& ofPeer = sessionsOf_[peer];
    if (connected_ >= kMaxSessions || ofPeer >= kMaxSessionsPerProcess) {
        // The lookup above made an entry for a new process; a refused one must not leave it
        // behind.
        if (ofPeer == 0)
            sessionsOf_.erase(peer);
        return false;
    }
    ++ofPeer;
    ++connected_;
    return true;
}

// Runs on the session's own thread as it ends, undoing exactly one admit.
void DriverServer::sessionEnded(pid_t peer)
{
    std::lock_guard lock(countsMutex_);
    if (--sessionsOf_[peer] == 0)
        sessionsOf_.erase(peer);
    if (--connected_ == 0)
        idleSince_ = hostClock().nowNanos();
}

std::optional<uint64_t> DriverServer::idleNanos()
{
    std::lock_guard lock(countsMutex_);
    if (connected_ > 0)
        return std::nullopt;
    const uint64_t now = hostClock().nowNanos();
    // Gives 0 rather than wrapping round if the clock has not moved past idleSince_.
    return now > idleSince_ ? now - idleSince_ : 0;
}

void DriverServer::reapFinished()
{
    std::list<std::unique_ptr<DriverSession>> done;
    {
        std::lock_guard lock(sessionsMutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // The iterator steps on first, because splice moves the current node into the other
            // list.
            auto current = it++;
            if ((*current)->finished())
                done.splice(done.end(), sessions_, current);
        }
    }
    done.clear(); // joins outside the lock
}

void DriverServer::publish(bool published, uint32_t card, uint64_t seq)
{
    // Holding the mutex throughout is cheap: notify only records the news and wakes the session,
    // which does the sending itself.
    std::lock_guard lock(sessionsMutex_);
    for (auto& session : sessions_)
        session->notify(published, card, seq);
}

} // namespace tw::kdriver
