/*
 * Reads and stores preference values through one cached PreferencesDomain per file. Each public
 * call takes gLock, finds the domain with domainFor and works on it before the lock is released,
 * so calls from several threads run one after another. Setting a value also writes the file.
 */
#include "corefoundation/CFPreferences.h"
#include "corefoundation/MainBundle.h"
#include "corefoundation/PreferencesDomain.h"
#include "corefoundation/UserConfigFolder.h"

#include <memory>
#include <mutex>

const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");

namespace {

// The identifier becomes one file name: no folders, no dot names.
std::string fileNameFor(std::string identifier)
{
    // "a/b" becomes "a_b.json", the same file that the identifier "a_b" uses.
    for (char& c : identifier)
        if (c == '/')
            c = '_';
    if (identifier.empty() || identifier == "." || identifier == "..")
        return "_.json";
    identifier.append(".json");
    return identifier;
}

std::mutex gLock;
std::map<std::string, std::unique_ptr<tw::PreferencesDomain>> gDomains;

// The domain of an application in the current config folder; null when
// there is no config folder. Called with gLock held.
tw::PreferencesDomain* domainFor(CFStringRef applicationID)
{
    const std::string folder = tw::userConfigFolder();
    if (folder.empty() || !applicationID)
        return nullptr;
    // CFEqual compares text, so a separately created string with the constant's text also selects
    // the running program.
    const std::string& id = CFEqual(applicationID, kCFPreferencesCurrentApplication) ? tw::mainBundle().identifier
                                                                                      : tw::utf8(applicationID);
    const std::string path = folder + "/" + fileNameFor(id);
    // Keyed by full path, not by identifier, so a changed config folder leads to a different
    // domain. Entries stay until the process ends.
    auto& domain = gDomains[path];
    if (!domain)
        domain = std::make_unique<tw::PreferencesDomain>(path);
    return domain.get();
}

} // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto domain = domainFor(applicationID);
    return domain && key ? domain->copy(tw::utf8(key)) : nullptr;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto domain = domainFor(applicationID);
    if (!domain || !key)
        return;
    domain->set(tw::utf8(key), value);
    domain->write();
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto domain = domainFor(applicationID);
    return domain && domain->write();
}
