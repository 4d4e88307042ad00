#include "corefoundation/PreferencesDomain.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// Larger files are not preferences of ours.
constexpr size_t kMaxFileSize = 4 << 20;

enum class Stored { Missing, Read, Unusable };

// The file's text; Unusable with the reason when it is there but cannot be
// taken. Never waits: a FIFO in its place is refused, not read.
Stored readStored(const std::string& path, std::string& text, std::string& reason)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? Stored::Missing : Stored::Unusable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = "it is not a regular file";
        return Stored::Unusable;
    }
    char buffer[65536];
    int error = 0;
    while (text.size() <= kMaxFileSize) {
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
    if (text.size() > kMaxFileSize)
        reason = "it is larger than 4 MB";
    else if (error)
        reason = std::strerror(error);
    return reason.empty() ? Stored::Read : Stored::Unusable;
}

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

// The text whole in a new file beside path, renamed over it; an error
// message when it could not be, and then no new file is left.
std::string replaceFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !makeFolders(path.substr(0, slash)))
        return std::strerror(errno);
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    unlink(temporary.c_str()); // one a crashed run of the same number left
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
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

bool onlyBlanks(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

PreferencesDomain::PreferencesDomain(std::string path) : path_(std::move(path))
{
    std::string text;
    std::string reason;
    Stored stored = readStored(path_, text, reason);
    if (stored == Stored::Read && !onlyBlanks(text)) {
        nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_object())
            values_ = std::move(json);
        else {
            stored = Stored::Unusable;
            reason = "it is not a JSON object";
        }
    }
    if (stored != Stored::Unusable)
        return;
    writable_ = false;
    std::fprintf(stderr, "%s: cannot use the preferences in %s: %s; running on defaults and leaving the file as it is\n",
                 program_invocation_short_name, path_.c_str(), reason.c_str());
}

CFTypeRef PreferencesDomain::copy(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end())
        return nullptr;
    const nlohmann::json& value = *it;
    if (value.is_number_integer() && (!value.is_number_unsigned() || value.get<UInt64>() <= UInt64(INT64_MAX))) {
        const SInt64 integer = value.is_number_unsigned() ? SInt64(value.get<UInt64>()) : value.get<SInt64>();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &integer);
    }
    if (value.is_number()) {
        const double real = value.get<double>();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &real);
    }
    if (value.is_string())
        return CFStringCreateWithCString(kCFAllocatorDefault, value.get_ref<const std::string&>().c_str(),
                                         kCFStringEncodingUTF8);
    return nullptr;
}

void PreferencesDomain::set(const std::string& key, CFTypeRef value)
{
    if (!value) {
        values_.erase(key);
    } else if (auto string = dynamic_cast<const __CFString*>(value)) {
        values_[key] = string->utf8;
    } else if (auto number = dynamic_cast<const __CFNumber*>(value)) {
        if (number->isFloat)
            values_[key] = number->real;
        else
            values_[key] = number->integer;
    }
}

bool PreferencesDomain::write()
{
    if (!writable_)
        return false;
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string error = replaceFile(path_, text);
    // Said once for a run of failures, not at every value set.
    if (!error.empty() && !saidWriteFailed_)
        std::fprintf(stderr, "%s: cannot save the preferences to %s: %s\n", program_invocation_short_name,
                     path_.c_str(), error.c_str());
    saidWriteFailed_ = !error.empty();
    return error.empty();
}

} // namespace tw
