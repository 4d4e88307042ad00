// The mixer's shell tests run as a program of their own, with a runtime
// folder of their own and the Qt application that the file dialogs need.
#include "carbon/CarbonApplication.h"
#include "corefoundation/MainBundle.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = std::filesystem::temp_directory_path().string() + "/shell-run-XXXXXX";
    if (!mkdtemp(runtime.data()))
        return 1;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Qt keeps its own settings (the file dialogs' history) where the config
    // folder was at their first use, for the whole run: a folder of the
    // process, not of the first test that opens a dialog.
    std::string config = std::filesystem::temp_directory_path().string() + "/shell-config-XXXXXX";
    if (!mkdtemp(config.data()))
        return 1;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    tw::setMainBundle({"tvax-mixer", "", "TVAX Mixer", false});
    tw::CarbonApplication::instance();
    QSettings(QSettings::UserScope, "QtProject").sync();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(config);
    return result;
}
