// The mix-file tests run as TVAX Mixer does: its nib, pictures and font
// opened once, a runtime folder of their own, offscreen windows.
#include "carbon/CarbonApplication.h"
#include "corefoundation/MainBundle.h"
#include "mixer/shell/main.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = std::filesystem::temp_directory_path().string() + "/mixfile-run-XXXXXX";
    if (!mkdtemp(runtime.data()))
        return 1;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Qt keeps its own settings (the file dialogs' history) where the config
    // folder was at their first use, for the whole run: a folder of the
    // process, not of the first test that opens a dialog.
    std::string config = std::filesystem::temp_directory_path().string() + "/mixfile-config-XXXXXX";
    if (!mkdtemp(config.data()))
        return 1;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
    tw::CarbonApplication::instance();
    QSettings(QSettings::UserScope, "QtProject").sync();
    int result = 1;
    if (CreateNibReference(CFSTR("main"), &nibRef) == noErr && LoadPictures()) {
        Str255 geneva;
        CopyCStringToPascal("Geneva", geneva);
        GetFNum(geneva, &font);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    ReleasePictures();
    if (nibRef)
        DisposeNibReference(nibRef);
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(config);
    return result;
}
