// Every test process gets its own runtime and config folders before the
// layer makes its Qt application, and the fixture nibs as its resources.
#include "corefoundation/MainBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string makeFolder(const char* pattern)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + pattern;
    return mkdtemp(path.data()) ? path : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = makeFolder("carbon-run-XXXXXX");
    std::string config = makeFolder("carbon-config-XXXXXX");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    tw::setMainBundle({"carbon-tests", TW_CARBON_FIXTURES, "Carbon Tests", false});
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(config);
    return result;
}
