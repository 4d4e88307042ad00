#pragma once
// Platform-internal: the values of one application's preferences file.
//
// A file that exists but cannot be read as preferences (unreadable, too
// large, not a regular file, not a JSON object) is never written over: the
// program says so once on standard error and runs on its defaults, and the
// file stays as it was. Keys the program does not change are written back as
// they were read, whatever their kind.
#include "corefoundation/CFBase.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tw {

class PreferencesDomain {
public:
    explicit PreferencesDomain(std::string path);

    const std::string& path() const { return path_; }
    // A new reference, or null when the key is missing or of a kind the
    // programs do not read (booleans, lists, objects).
    CFTypeRef copy(const std::string& key) const;
    // Null removes the key; kinds other than strings and numbers are ignored.
    void set(const std::string& key, CFTypeRef value);
    // Writes every value to a new file renamed over path; false (and said on
    // standard error) when that failed or the file is not ours to write.
    bool write();

private:
    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    bool writable_ = true;
    bool saidWriteFailed_ = false;
};

} // namespace tw
