#pragma once
// The MIDI setup as the server stores it between runs: devices with their
// string properties and entities, and the JACK ports each entity was
// published on. Endpoint bindings are the driver's business and not kept.
#include "coremidi/MIDIServerSetup.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace StoredSetup {

// The JACK names of an entity's ports; empty when not published.
using PortNames = std::function<std::pair<std::string, std::string>(const tw::coremidi::EntityInfo&)>;

nlohmann::json toJson(const std::vector<tw::coremidi::DeviceInfo>& devices, const PortNames& ports);

// False with a reason for anything that is not a stored setup.
bool fromJson(const nlohmann::json& stored, std::vector<tw::coremidi::DeviceInfo>& devices, std::string& error);

// A missing file is an empty setup.
bool load(const std::string& path, nlohmann::json& stored, std::string& error);
// Written to a temporary file beside it and renamed, so a reader never sees half.
bool save(const std::string& path, const nlohmann::json& stored, std::string& error);

} // namespace StoredSetup
