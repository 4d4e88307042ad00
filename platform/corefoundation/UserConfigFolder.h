#pragma once
// Platform-internal: the user's XDG config folder ($XDG_CONFIG_HOME when it
// is absolute, else ~/.config); empty when neither is known.
#include <string>

namespace tw {
std::string userConfigFolder();
}
