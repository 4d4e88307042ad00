/*
 * Holds a file lock beside a socket path so that one driver at a time serves it. acquire() opens
 * the lock file, locks it without waiting and keeps it if the name still leads to it; release()
 * gives it up and does nothing when none is held.
 */
#include "kdriver/server/SocketLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::kdriver {

bool SocketLock::acquire(const std::string& socketPath, std::string& error)
{
    const std::string path = socketPath + ".lock";
    // A driver ending removes the file it locked; the lock counts only while
    // the name still leads to the file that was locked.
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = "cannot make the lock file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // close() may change errno, so the reason is kept before it.
            const int reason = errno;
            close(fd);
            error = reason == EWOULDBLOCK ? "a driver already serves " + socketPath
                                          : "cannot lock " + path + ": " + std::strerror(reason);
            return false;
        }
        struct stat locked {}, named {};
        if (fstat(fd, &locked) == 0 && lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            path_ = path;
            fd_ = fd;
            return true;
        }
        close(fd);
    }
    error = "cannot lock " + path;
    return false;
}

void SocketLock::release()
{
    if (fd_ < 0)
        return;
    // The name goes while the lock is still held. After close() another driver could have locked
    // this file, and unlink() would take its name away.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

} // namespace tw::kdriver
