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

enum class Loaded { Missing, Read, Unusable };
// A missing file is an empty setup. Unusable, with the reason, for a file
// that cannot be read as JSON: unreadable, not a regular file, over 4 MB.
Loaded load(const std::string& path, nlohmann::json& stored, std::string& error);
// Written to a new file beside it and renamed, so a reader never sees half
// and a failure leaves the old one whole.
bool save(const std::string& path, const nlohmann::json& stored, std::string& error);

// What a setup that fromJson took holds, and nothing else it carries.
nlohmann::json listing(const nlohmann::json& stored);

} // namespace StoredSetup
