#pragma once
// Platform-internal: the command line the process started with, as the
// system hands it to an application whose main does not read it.
#include <string>
#include <vector>

namespace tw {

const std::vector<std::string>& processArguments();

} // namespace tw
