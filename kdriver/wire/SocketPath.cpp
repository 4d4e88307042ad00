#include "kdriver/wire/SocketPath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::wire {

std::string defaultDriverSocketPath()
{
    if (const char* explicitPath = std::getenv("TIDEWELL_DRIVER"); explicitPath && *explicitPath)
        return explicitPath;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/tidewell-dsp/driver.sock";
    return "/tmp/tidewell-dsp-" + std::to_string(getuid()) + "/driver.sock";
}

bool prepareSocketFolder(const std::string& socketPath, std::string& error)
{
    error.clear();
    const size_t slash = socketPath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = socketPath.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat info {};
    if (errno != EEXIST || stat(folder.c_str(), &info) != 0) {
        error = "cannot make the socket folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    // In a shared /tmp, a folder that someone else made is not ours to use.
    if (!S_ISDIR(info.st_mode))
        error = folder + " is not a folder";
    else if (info.st_uid != getuid())
        error = "the socket folder " + folder + " belongs to another user";
    return error.empty();
}

} // namespace tw::wire
