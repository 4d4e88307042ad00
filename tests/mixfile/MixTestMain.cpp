// The mix-file tests run as TVAX Mixer does: its nib, pictures and font
// opened once, a runtime folder of their own, offscreen windows.
#include "carbon/CarbonApplication.h"
#include "corefoundation/MainBundle.h"
#include "mixer/shell/main.h"

#include <gtest/gtest.h>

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
    tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
    tw::CarbonApplication::instance();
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
    return result;
}
