#include "midiserver/StoredSetup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace StoredSetup {
namespace {

using nlohmann::json;
using tw::coremidi::DeviceInfo;
using tw::coremidi::EntityInfo;

constexpr size_t kMaxDevices = 64;
constexpr size_t kMaxEntities = 16;
constexpr unsigned kMaxEndpoints = 16;

bool endpointCount(const json& entity, const char* key, unsigned& count)
{
    auto it = entity.find(key);
    if (it == entity.end() || !it->is_number_unsigned() || it->get<uint64_t>() > kMaxEndpoints)
        return false;
    count = it->get<unsigned>();
    return true;
}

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
    entity.destinations.assign(destinations, 0);
    return true;
}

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

json toJson(const std::vector<DeviceInfo>& devices, const PortNames& ports)
{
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
            error = "device " + std::to_string(i) + " is malformed";
            devices.clear();
            return false;
        }
        devices.push_back(std::move(device));
    }
    return true;
}

bool load(const std::string& path, json& stored, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path)) {
            stored = {{"devices", json::array()}};
            return true;
        }
        error = "cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    stored = json::parse(text.str(), nullptr, false);
    if (stored.is_discarded()) {
        error = "not JSON";
        return false;
    }
    return true;
}

bool save(const std::string& path, const json& stored, std::string& error)
{
    std::error_code ignored;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ignored);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << stored.dump(2) << '\n';
        if (!out.flush()) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

} // namespace StoredSetup
