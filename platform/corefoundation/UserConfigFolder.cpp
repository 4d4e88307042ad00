/*
 * Reads the environment afresh on each call and neither creates the folder nor checks that it
 * exists.
 */
#include "corefoundation/UserConfigFolder.h"

#include <cstdlib>

namespace tw {

std::string userConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string folder;
    if (home && home[0] == '/')
        folder.append(home).append("/.config");
    return folder;
}

} // namespace tw
