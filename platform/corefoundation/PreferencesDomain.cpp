/*
 * Keeps one JSON object in memory: the constructor loads it from the file, copy and set work on
 * the memory alone, and write saves the whole object. The constructor alone decides whether the
 * file may be replaced. If it may not, set still changes values for the running program, but write
 * returns false without touching the disk.
 */
#include "corefoundation/PreferencesDomain.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "corefoundation/StoredFile.h"

#include <cerrno>
#include <cstdio>

namespace tw {
namespace {

// Larger files are not preferences of ours.
constexpr size_t kMaxFileSize = 4 << 20;

bool onlyBlanks(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

PreferencesDomain::PreferencesDomain(std::string path) : path_(std::move(path))
{
    std::string text;
    std::string reason;
    StoredRead stored = readStoredFile(path_, kMaxFileSize, text, reason);
    // A blank file counts as an empty set of preferences and stays writable; handed to the parser,
    // it would fail and block every later write.
    if (stored == StoredRead::Read && !onlyBlanks(text)) {
        // The false argument makes bad syntax yield a discarded value instead of an exception.
        // That value is no object, so broken text and valid JSON such as [1] are refused alike.
        nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_object()) {
            values_ = std::move(json);
        } else {
            stored = StoredRead::Unusable;
            reason = "it is not a JSON object";
        }
    }
    // A missing file passes here too, so the first write can create it.
    if (stored != StoredRead::Unusable)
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
    // Integers that fit SInt64 stay exact. A larger one, such as 9223372036854775808, fails this
    // test and is handed out below as a double.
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
    // With replace, a string holding invalid UTF-8 is written with substitute characters; the
    // default handler would throw.
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string error = replaceStoredFile(path_, text);
    // Said once for a run of failures, not at every value set.
    if (!error.empty() && !saidWriteFailed_)
        std::fprintf(stderr, "%s: cannot save the preferences to %s: %s\n", program_invocation_short_name,
                     path_.c_str(), error.c_str());
    // A success clears the flag, so a failure after it is reported again.
    saidWriteFailed_ = !error.empty();
    return error.empty();
}

} // namespace tw
