#pragma once
// Platform-internal: who the running program is. Its identifier names its
// preferences file; its resources folder holds its nibs (name.nib folders).
// A program's build registers it with tw_application() (platform/carbon's
// CMakeLists.txt); tests set it directly.
#include <string>

namespace tw {

struct MainBundle {
    std::string identifier;
    std::string resourcesFolder;
    // The name the user sees (menus); the identifier when empty.
    std::string name;
    // A program registered by its build runs once per session: starting it
    // again brings back the running one.
    bool singleInstance = false;
};

// Without a registration: the executable's file name and
// <executable folder>/../share/tidewell-dsp/<executable name>.
const MainBundle& mainBundle();
void setMainBundle(MainBundle bundle);

// Used by tw_application(): the resources folder is installedResources
// (relative to the executable's folder) when it exists, else
// sourceResources (absolute: the source tree's, for programs run from the
// build tree).
bool registerMainBundle(const char* identifier, const char* name, const char* installedResources,
                        const char* sourceResources);

} // namespace tw
