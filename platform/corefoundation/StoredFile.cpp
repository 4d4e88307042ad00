/*
 * Reads a whole file within a size limit, and replaces one by way of a temporary file in the same
 * folder. The data is written, synced and closed before the rename, so the old file stays in place
 * until the new one is complete. Errors travel as errno text, which is why errno is saved before
 * any cleanup call.
 */
#include "corefoundation/StoredFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// 4194304 gives "4 MB", while 5000 gives "5000 bytes".
std::string sizeText(size_t bytes)
{
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// For "/a/b" this makes "/a", then "/a/b". Starting at 1 skips the root slash, and folders that
// exist are accepted. On failure errno is left for the caller.
bool makeFolders(const std::string& folder)
{
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/')
            continue;
        std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

StoredRead readStoredFile(const std::string& path, size_t maxSize, std::string& text, std::string& reason)
{
    text.clear();
    reason.clear();
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the check below
    // can refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? StoredRead::Missing : StoredRead::Unusable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = "it is not a regular file";
        return StoredRead::Unusable;
    }
    char buffer[65536];
    int error = 0;
    // Reading goes on until the text exceeds the limit, by one buffer at most, so a file of
    // exactly maxSize bytes is still accepted.
    while (text.size() <= maxSize) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        text.append(buffer, size_t(got));
    }
    close(fd);
    if (text.size() > maxSize)
        reason = "it is larger than " + sizeText(maxSize);
    else if (error)
        reason = std::strerror(error);
    // When the result is Unusable, text may still hold the part that was read.
    return reason.empty() ? StoredRead::Read : StoredRead::Unusable;
}

std::string replaceStoredFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return std::strerror(errno);
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    unlink(temporary.c_str()); // one a crashed run of the same number left
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    // The close and unlink below can overwrite errno, so the first failure is kept here.
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        unlink(temporary.c_str());
    return ok ? std::string() : std::strerror(error);
}

} // namespace tw
