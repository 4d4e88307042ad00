/*
 * Turns a list of devices into JSON and back, and moves that JSON to and from disk. load checks
 * only that the text parses; fromJson checks its shape, so a caller runs load, then fromJson, and
 * only then listing, whose at() calls throw when a key is absent. toJson builds the same shape for
 * save to write. Nothing is kept between calls, and a failure's reason comes back in the error
 * string.
 */
#include "midiserver/StoredSetup.h"

#include "corefoundation/StoredFile.h"

namespace StoredSetup {
namespace {

using nlohmann::json;
using tw::coremidi::DeviceInfo;
using tw::coremidi::EntityInfo;

// The limits are inclusive and a setup beyond them is refused whole, not cut short: 64 devices
// pass, 65 do not.
constexpr size_t kMaxDevices = 64;
// Larger files are not setups of ours.
constexpr size_t kMaxFileSize = 4 << 20;
constexpr size_t kMaxEntities = 16;
constexpr unsigned kMaxEndpoints = 16;

// Leaves count alone on failure. A missing key, a negative number, a fraction and a string are all
// refused. The range is checked in 64 bits before narrowing, since 4294967297 read as a 32-bit
// unsigned would be 1 and pass.
bool endpointCount(const json& entity, const char* key, unsigned& count)
{
    auto it = entity.find(key);
    if (it == entity.end() || !it->is_number_unsigned() || it->get<uint64_t>() > kMaxEndpoints)
        return false;
    count = it->get<unsigned>();
    return true;
}

// The name and both counts are required; "embedded" may be absent or of another type and then
// reads as false.
bool entityFromJson(const json& stored, EntityInfo& entity)
{
    if (!stored.is_object())
        return false;
    auto name = stored.find("name");
    auto embedded = stored.find("embedded");
    unsigned sources = 0, destinations = 0;
    if (name == stored.end() || !name->is_string() || !endpointCount(stored, "sources", sources) ||
        !endpointCount(stored, "destinations", destinations))
        return false;
    entity.name = name->get<std::string>();
    entity.embedded = embedded != stored.end() && embedded->is_boolean() && embedded->get<bool>();
    // The number of endpoints is what a restore needs; references are new.
    entity.sources.assign(sources, 0);
    // A stored count of 2 becomes two zero references, and toJson writes the vector's size, so the
    // count survives a round trip.
    entity.destinations.assign(destinations, 0);
    return true;
}

// May leave device half filled when it returns false; fromJson drops it then. One property that is
// not a string is enough to refuse the device.
bool deviceFromJson(const json& stored, DeviceInfo& device)
{
    if (!stored.is_object())
        return false;
    auto properties = stored.find("properties");
    auto entities = stored.find("entities");
    if (properties == stored.end() || !properties->is_object() || entities == stored.end() ||
        !entities->is_array() || entities->size() > kMaxEntities)
        return false;
    for (const auto& [key, value] : properties->items()) {
        if (!value.is_string())
            return false;
        device.properties[key] = value.get<std::string>();
    }
    for (const json& entity : *entities) {
        EntityInfo info;
        if (!entityFromJson(entity, info))
            return false;
        device.entities.push_back(std::move(info));
    }
    return true;
}

} // namespace

// Calls ports once for each entity, so it must hold a callable.
json toJson(const std::vector<DeviceInfo>& devices, const PortNames& ports)
{
    // An explicit array, so that no devices gives [], which fromJson takes; a default json is null
    // and would be refused.
    json list = json::array();
    for (const DeviceInfo& device : devices) {
        json entities = json::array();
        for (const EntityInfo& entity : device.entities) {
            const auto [capture, playback] = ports(entity);
            entities.push_back({{"name", entity.name},
                                {"embedded", entity.embedded},
                                {"sources", entity.sources.size()},
                                {"destinations", entity.destinations.size()},
                                {"capture", capture},
                                {"playback", playback}});
        }
        list.push_back({{"properties", device.properties}, {"entities", entities}});
    }
    return {{"devices", list}};
}

// Without a usable list, devices keeps what it held; a malformed device empties it, so a caller
// never gets part of a setup.
bool fromJson(const json& stored, std::vector<DeviceInfo>& devices, std::string& error)
{
    auto list = stored.is_object() ? stored.find("devices") : stored.end();
    if (list == stored.end() || !list->is_array() || list->size() > kMaxDevices) {
        error = "no list of devices";
        return false;
    }
    devices.clear();
    for (size_t i = 0; i < list->size(); ++i) {
        DeviceInfo device;
        if (!deviceFromJson((*list)[i], device)) {
            // Counted from 0: when the third device is bad the message says "device 2", and the
            // two before it are dropped.
            error = "device " + std::to_string(i) + " is malformed";
            devices.clear();
            return false;
        }
        devices.push_back(std::move(device));
    }
    return true;
}

Loaded load(const std::string& path, json& stored, std::string& error)
{
    std::string text;
    switch (tw::readStoredFile(path, kMaxFileSize, text, error)) {
    case tw::StoredRead::Missing:
        // The empty list lets a first run go through fromJson like any other setup.
        stored = {{"devices", json::array()}};
        return Loaded::Missing;
    case tw::StoredRead::Unusable:
        return Loaded::Unusable;
    case tw::StoredRead::Read:
        break;
    }
    // The false turns exceptions off: bad or empty text gives a discarded value instead of a
    // throw.
    stored = json::parse(text, nullptr, false);
    if (stored.is_discarded()) {
        error = "not JSON";
        return Loaded::Unusable;
    }
    return Loaded::Read;
}

// An empty string from replaceStoredFile means success, so error is cleared by a good save.
bool save(const std::string& path, const json& stored, std::string& error)
{
    error = tw::replaceStoredFile(path, stored.dump(2) + "\n");
    if (!error.empty())
        error = "cannot save the setup to " + path + ": " + error;
    return error.empty();
}

json listing(const json& stored)
{
    json devices = json::array();
    for (const json& device : stored.at("devices")) {
        json entities = json::array();
        for (const json& entity : device.at("entities")) {
            json kept = json::object();
            // fromJson does not look at "capture" and "playback", so these may be absent or hold
            // anything; an object or array there is left out.
            for (const char* key : {"name", "embedded", "sources", "destinations", "capture", "playback"})
                if (const auto it = entity.find(key); it != entity.end() && it->is_primitive())
                    kept[key] = *it;
            entities.push_back(std::move(kept));
        }
        devices.push_back({{"properties", device.at("properties")}, {"entities", std::move(entities)}});
    }
    return {{"devices", std::move(devices)}};
}

} // namespace StoredSetup
