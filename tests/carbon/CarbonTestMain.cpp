// Every test process gets its own runtime folder before the layer makes its
// Qt application, and the fixture nibs as its resources; every test gets a
// config folder of its own, so that no test sees the files and preferences
// that an earlier one left (a mixer window saves its mix when it goes).
#include "corefoundation/MainBundle.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string makeFolder(const char* pattern)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + pattern;
    return mkdtemp(path.data()) ? path : std::string();
}

class ConfigPerTest : public testing::EmptyTestEventListener {
public:
    explicit ConfigPerTest(std::string root) : root_(std::move(root)) {}
    void OnTestStart(const testing::TestInfo&) override
    {
        folder_ = root_ + "/test-" + std::to_string(++count_);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override { std::filesystem::remove_all(folder_); }

private:
    std::string root_;
    std::string folder_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = makeFolder("carbon-run-XXXXXX");
    std::string config = makeFolder("carbon-config-XXXXXX");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    tw::setMainBundle({"carbon-tests", TW_CARBON_FIXTURES, "Carbon Tests", false});
    // Qt keeps its own settings (the file dialogs' history) where the config
    // folder was at their first use: the process's folder, not a test's.
    QSettings(QSettings::UserScope, "QtProject").sync();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ConfigPerTest(config));
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(config);
    return result;
}
