#pragma once
// tidewell-ctl: parses its command line, sends the command to the driver and
// prints the answer. The tool's main and the in-process test driver share it.
#include <string>
#include <vector>

namespace tw::kdriver {

struct CtlOutcome {
    int status = 1;     // the tool's exit status
    std::string output; // JSON for stdout
    std::string error;  // message for stderr
};

CtlOutcome runCtl(const std::vector<std::string>& args);

} // namespace tw::kdriver
