#pragma once
// The commands of tidewell-ctl, run against the simulation: arguments in,
// JSON or a message out.
#include "kdriver/sim/Simulation.h"

#include <string>
#include <vector>

namespace tw::kdriver {

struct ControlResult {
    bool ok = false;
    nlohmann::json output;
    std::string error;
};

ControlResult runControlCommand(Simulation& simulation, const std::vector<std::string>& args);

// The usage text of the commands.
const char* controlUsage();

} // namespace tw::kdriver
