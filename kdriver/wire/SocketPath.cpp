/*
 * Chooses the driver's socket path and checks who controls it before it is used.
 * prepareSocketFolder makes the folder or examines an existing one, while connectTrusted runs
 * checkSocket and connects only on Trusted. Both judge the folder by the same folderProblem, so
 * the two ends apply the same rule. The checks use lstat, so a symbolic link is judged as a link
 * and refused.
 */
#include "kdriver/wire/SocketPath.h"

#include "kdriver/wire/WireSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::wire {
namespace {

std::string folderOf(const std::string& socketPath)
{
    // "driver.sock" gives ".", "/driver.sock" gives "/", and "/tmp/a/driver.sock" gives "/tmp/a".
    const size_t slash = socketPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : socketPath.substr(0, slash);
}

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04o", unsigned(mode & 07777));
    return text;
}

// Empty when the folder is a folder of this user's, closed to others.
std::string folderProblem(const std::string& folder, const struct stat& info)
{
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != geteuid())
        return "the socket folder " + folder + " belongs to another user";
    // Any permission bit for group or others is enough: 0750 & 077 is 050, so that folder is
    // refused.
    if (info.st_mode & 077)
        return "the socket folder " + folder + " is open to other users (mode " + modeText(info.st_mode) +
               "); make it 0700 or use another";
    return {};
}

} // namespace

std::string defaultDriverSocketPath()
{
    // A variable that is set but empty counts as unset.
    if (const char* explicitPath = std::getenv("TIDEWELL_DRIVER"); explicitPath && *explicitPath)
        return explicitPath;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/tidewell-dsp/driver.sock";
    return "/tmp/tidewell-dsp-" + std::to_string(getuid()) + "/driver.sock";
}

bool prepareSocketFolder(const std::string& socketPath, std::string& error)
{
    error.clear();
    const std::string folder = folderOf(socketPath);
    // Only the last folder is made; its parent must exist already.
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat info {};
    // When mkdir failed for another reason, lstat is not called, so errno still holds mkdir's
    // error for the message.
    if (errno != EEXIST || lstat(folder.c_str(), &info) != 0) {
        error = "cannot make the socket folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    error = folderProblem(folder, info);
    return error.empty();
}

SocketTrust checkSocket(const std::string& socketPath, std::string& reason)
{
    reason.clear();
    const std::string folder = folderOf(socketPath);
    struct stat info {};
    // Any lstat failure counts as Missing, not just an absent folder, and leaves reason empty.
    if (lstat(folder.c_str(), &info) != 0)
        return SocketTrust::Missing;
    reason = folderProblem(folder, info);
    if (!reason.empty())
        return SocketTrust::Refused;
    if (lstat(socketPath.c_str(), &info) != 0)
        return SocketTrust::Missing;
    if (!S_ISSOCK(info.st_mode))
        reason = socketPath + " is not a socket";
    else if (info.st_uid != geteuid())
        reason = "the socket " + socketPath + " belongs to another user";
    return reason.empty() ? SocketTrust::Trusted : SocketTrust::Refused;
}

int connectTrusted(const std::string& socketPath, std::string& reason)
{
    switch (checkSocket(socketPath, reason)) {
    case SocketTrust::Trusted:
        return connectUnixSocket(socketPath);
    case SocketTrust::Missing:
        // Set here so that callers can tell a missing socket (ENOENT) from a refused one (EACCES).
        errno = ENOENT;
        return -1;
    case SocketTrust::Refused:
        break;
    }
    errno = EACCES;
    return -1;
}

} // namespace tw::wire
