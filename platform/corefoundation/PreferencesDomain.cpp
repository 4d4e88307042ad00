#include "corefoundation/PreferencesDomain.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// Larger files are not preferences of ours; they read as empty.
constexpr size_t kMaxFileSize = 4 << 20;

bool readFile(const std::string& path, std::string& text)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxFileSize)
        text.append(buffer, size_t(n));
    close(fd);
    return n == 0 && text.size() <= kMaxFileSize;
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

} // namespace

PreferencesDomain::PreferencesDomain(std::string path) : path_(std::move(path))
{
    std::string text;
    if (!readFile(path_, text))
        return;
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return;
    for (auto& [key, value] : json.items()) {
        if (value.is_number_integer() && !value.is_number_unsigned())
            values_[key] = value.get<SInt64>();
        else if (value.is_number_unsigned() && value.get<UInt64>() <= UInt64(INT64_MAX))
            values_[key] = SInt64(value.get<UInt64>());
        else if (value.is_number())
            values_[key] = value.get<double>();
        else if (value.is_string())
            values_[key] = value.get<std::string>();
    }
}

CFTypeRef PreferencesDomain::copy(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return nullptr;
    if (auto integer = std::get_if<SInt64>(&it->second))
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, integer);
    if (auto real = std::get_if<double>(&it->second))
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, real);
    return CFStringCreateWithCString(kCFAllocatorDefault, std::get<std::string>(it->second).c_str(),
                                     kCFStringEncodingUTF8);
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

bool PreferencesDomain::write() const
{
    auto slash = path_.rfind('/');
    if (slash == std::string::npos || !makeFolders(path_.substr(0, slash)))
        return false;
    nlohmann::json json = nlohmann::json::object();
    for (auto& entry : values_)
        std::visit([&](auto& v) { json[entry.first] = v; }, entry.second);
    std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string temporary = path_ + ".tmp." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path_.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tw
