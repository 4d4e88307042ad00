/*
 * Reads a bundle's Info.json, opens the library it names and tries the factories listed for the
 * MIDI driver type until one yields the driver interface. On each failure load puts a message in
 * error and returns false. release gives back the driver, and the destructor calls it too.
 */
#include "midiserver/DriverBundle.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

namespace {

typedef void* (*FactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeID);

bool readInfo(const std::string& folder, nlohmann::json& info, std::string& error)
{
    const std::string path = folder + "/Info.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    info = nlohmann::json::parse(text.str(), nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which fails this test as
    // well.
    if (!info.is_object()) {
        error = path + " is not a JSON object";
        return false;
    }
    return true;
}

// The library must lie in the bundle itself.
bool libraryName(const nlohmann::json& info, std::string& name, std::string& error)
{
    auto library = info.find("library");
    // A slash is refused, so a name such as ../other.so can't lead out of the folder.
    if (library == info.end() || !library->is_string() || library->get<std::string>().empty() ||
        library->get<std::string>().find('/') != std::string::npos) {
        error = "Info.json names no library file of the bundle";
        return false;
    }
    name = library->get<std::string>();
    return true;
}

} // namespace

DriverBundle::~DriverBundle() { release(); }

bool DriverBundle::load(const std::string& folder, std::string& error)
{
    nlohmann::json info;
    std::string name;
    if (!readInfo(folder, info, error) || !libraryName(info, name, error))
        return false;
    auto types = info.find("types");
    auto factories = info.find("factories");
    if (types == info.end() || !types->is_object() || factories == info.end() || !factories->is_object()) {
        error = "Info.json lacks its types or factories";
        return false;
    }
    // types maps a plug-in type to a list of factory identifiers, and factories maps an identifier
    // to a function name.
    auto forType = types->find(tw::utf8(kMIDIDriverTypeID));
    if (forType == types->end() || !forType->is_array()) {
        error = "the bundle makes no MIDI driver";
        return false;
    }
    // RTLD_NOW makes an unresolved function fail the load here instead of at a later call.
    library_ = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load the library";
        return false;
    }
    for (const auto& id : *forType) {
        auto function = id.is_string() ? factories->find(id.get<std::string>()) : factories->end();
        if (function == factories->end() || !function->is_string())
            continue;
        auto factory = reinterpret_cast<FactoryFunction>(dlsym(library_, function->get<std::string>().c_str()));
        if (!factory)
            continue;
        void* made = factory(kCFAllocatorDefault, kMIDIDriverTypeID);
        if (!made)
            continue;
        auto unknown = static_cast<MIDIDriverRef>(made);
        // QueryInterface adds its own reference and Release drops the factory's, so driver_ ends
        // up holding one; if the query fails, the object is let go.
        void* driver = nullptr;
        (*unknown)->QueryInterface(unknown, kMIDIDriverInterface2ID, &driver);
        (*unknown)->Release(unknown);
        if (driver) {
            driver_ = static_cast<MIDIDriverRef>(driver);
            return true;
        }
    }
    error = "no factory of the bundle made a MIDI driver";
    dlclose(library_);
    library_ = nullptr;
    return false;
}

void DriverBundle::release()
{
    if (driver_) {
        (*driver_)->Release(driver_);
        // Cleared so that the destructor's call after an explicit release does nothing.
        driver_ = nullptr;
    }
}
