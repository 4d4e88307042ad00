#pragma once
// The lock file beside a driver's socket ("<socket>.lock"), held for the
// driver's whole life, so that checking for another driver, removing a stale
// socket and binding a new one are one step: of two drivers started at once
// on one socket, one serves and the other is told.
#include <string>

namespace tw::kdriver {

class SocketLock {
public:
    SocketLock() = default;
    ~SocketLock() { release(); }
    SocketLock(const SocketLock&) = delete;
    SocketLock& operator=(const SocketLock&) = delete;

    // False with a message when another driver holds it or it cannot be made.
    bool acquire(const std::string& socketPath, std::string& error);
    void release();

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace tw::kdriver
