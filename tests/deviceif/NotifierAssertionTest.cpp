// Built once against each variant of the device watch; TW_EXPECTED_ASSERTION
// is how that variant names itself.
#include "deviceif/notifier.h"

#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// No service of the driver carries this handle.
constexpr io_service_t kNoSuchService = 0x7FFFFFF0;

// The child that dies leaves its driver's folder behind: it makes it in a
// temporary folder that this test made and removes. The child runs this body
// again from the start and finds the folder in its environment.
TEST(NotifierDeathTest, FailedInterestRegistrationAborts)
{
    constexpr const char* kFolderVariable = "TW_DEATH_TEST_TMPDIR";
    const char* inherited = std::getenv(kFolderVariable);
    std::string folder = inherited ? inherited : (std::filesystem::temp_directory_path() / "notifier-XXXXXX").string();
    ASSERT_TRUE(inherited || mkdtemp(folder.data()));
    const char* previous = std::getenv("TMPDIR");
    const std::string savedTmp = previous ? previous : "";
    setenv(kFolderVariable, folder.c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            tw::testing::ScopedDriver driver;
            notifier watch;
            watch.MyDeviceAddedCallback(kNoSuchService);
        },
        TW_EXPECTED_ASSERTION ": failed assertion `kIOReturnSuccess == result'\n");

    unsetenv(kFolderVariable);
    if (previous)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove_all(folder);
}

} // namespace
