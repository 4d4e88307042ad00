/*
 * Holds one process-wide description of the running program behind a mutex. Setting or registering
 * replaces it; if neither has happened by the first read, mainBundle fills it in from the
 * executable's path and keeps that.
 */
#include "corefoundation/MainBundle.h"

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

std::string executablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, so the returned length bounds the text. A failure gives
    // an empty path.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    // "/opt/bin/app" gives "/opt/bin"; a path without a slash gives the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct BundleState {
    std::mutex lock;
    bool set = false;
    MainBundle bundle;
};

BundleState& state()
{
    static BundleState s;
    return s;
}

} // namespace

const MainBundle& mainBundle()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The flag, not an empty identifier, marks the bundle as chosen, so defaults never overwrite
    // an earlier setMainBundle.
    if (!s.set) {
        std::string exe = executablePath();
        std::string name = fileNameOf(exe);
        s.bundle = {name, folderOf(exe) + "/../share/tidewell-dsp/" + name, name, false};
        s.set = true;
    }
    return s.bundle;
}

void setMainBundle(MainBundle bundle)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.bundle = std::move(bundle);
    s.set = true;
}

bool registerMainBundle(const char* identifier, const char* name, const char* installedResources,
                        const char* sourceResources)
{
    std::string installed = folderOf(executablePath()) + "/" + installedResources;
    // The installed folder is tested at the time of the call. setMainBundle takes the lock itself,
    // so it must not be held here.
    setMainBundle({identifier, isFolder(installed) ? installed : std::string(sourceResources), name, true});
    return true;
}

} // namespace tw
