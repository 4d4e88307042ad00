#include "kdriver/server/DriverServer.h"

#include "kdriver/server/DriverSession.h"
#include "kdriver/wire/SocketPath.h"
#include "kdriver/wire/WireSocket.h"
#include "mach/HostClock.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::kdriver {
namespace {

constexpr size_t kMaxSessions = 512;

} // namespace

DriverServer::DriverServer(const std::vector<CardConfig>& cards) : simulation_(cards)
{
    simulation_.setEventSink(
        [this](bool published, uint32_t card, uint64_t seq) { publish(published, card, seq); });
}

DriverServer::~DriverServer()
{
    stop();
    simulation_.setEventSink(nullptr);
}

bool DriverServer::start(const std::string& socketPath, std::string& error)
{
    sockaddr_un address{};
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        error = "socket path too long: " + socketPath;
        return false;
    }
    if (!wire::prepareSocketFolder(socketPath, error))
        return false;
    if (const int probe = wire::connectUnixSocket(socketPath); probe >= 0) {
        close(probe);
        error = "a driver already answers at " + socketPath;
        return false;
    }
    unlink(socketPath.c_str()); // a stale socket of a driver that died
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listenFd_, 64) != 0) {
        error = "cannot listen at " + socketPath + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socketPath_ = socketPath;
    {
        std::lock_guard lock(idleMutex_);
        idleSince_ = hostClock().nowNanos();
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void DriverServer::stop()
{
    if (listenFd_ < 0)
        return;
    const uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
    acceptThread_.join();
    close(listenFd_);
    close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    unlink(socketPath_.c_str());
    std::list<std::unique_ptr<DriverSession>> sessions;
    {
        std::lock_guard lock(sessionsMutex_);
        sessions.swap(sessions_);
    }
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
        if (fds[1].revents)
            return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        reapFinished();
        if (sessionCount() >= kMaxSessions) {
            close(fd); // a thread per connection: not without bound
            continue;
        }
        {
            std::lock_guard lock(idleMutex_);
            ++connected_;
        }
        auto session = std::make_unique<DriverSession>(simulation_, fd, [this] { sessionEnded(); });
        DriverSession* started = session.get();
        {
            std::lock_guard lock(sessionsMutex_);
            sessions_.push_back(std::move(session));
        }
        started->start();
    }
}

void DriverServer::sessionEnded()
{
    std::lock_guard lock(idleMutex_);
    if (--connected_ == 0)
        idleSince_ = hostClock().nowNanos();
}

std::optional<uint64_t> DriverServer::idleNanos()
{
    std::lock_guard lock(idleMutex_);
    if (connected_ > 0)
        return std::nullopt;
    const uint64_t now = hostClock().nowNanos();
    return now > idleSince_ ? now - idleSince_ : 0;
}

size_t DriverServer::sessionCount()
{
    std::lock_guard lock(sessionsMutex_);
    return sessions_.size();
}

void DriverServer::reapFinished()
{
    std::list<std::unique_ptr<DriverSession>> done;
    {
        std::lock_guard lock(sessionsMutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            auto current = it++;
            if ((*current)->finished())
                done.splice(done.end(), sessions_, current);
        }
    }
    done.clear(); // joins outside the lock
}

void DriverServer::publish(bool published, uint32_t card, uint64_t seq)
{
    std::lock_guard lock(sessionsMutex_);
    for (auto& session : sessions_)
        session->notify(published, card, seq);
}

} // namespace tw::kdriver
