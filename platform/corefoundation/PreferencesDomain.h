#pragma once
// Platform-internal: the values of one application's preferences file.
#include "corefoundation/CFBase.h"

#include <map>
#include <string>
#include <variant>

namespace tw {

class PreferencesDomain {
public:
    // Reads path; a missing, unreadable or corrupt file gives no values.
    explicit PreferencesDomain(std::string path);

    const std::string& path() const { return path_; }
    // A new reference, or null when the key is missing.
    CFTypeRef copy(const std::string& key) const;
    // Null removes the key; kinds other than strings and numbers are ignored.
    void set(const std::string& key, CFTypeRef value);
    // Writes every value to a new file renamed over path.
    bool write() const;

private:
    using Value = std::variant<SInt64, double, std::string>;
    std::string path_;
    std::map<std::string, Value> values_;
};

} // namespace tw
