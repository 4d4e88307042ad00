// Built once against each variant of the device watch; TW_EXPECTED_ASSERTION
// is how that variant names itself.
#include "deviceif/notifier.h"

#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

namespace {

// No service of the driver carries this handle.
constexpr io_service_t kNoSuchService = 0x7FFFFFF0;

TEST(NotifierDeathTest, FailedInterestRegistrationAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            tw::testing::ScopedDriver driver;
            notifier watch;
            watch.MyDeviceAddedCallback(kNoSuchService);
        },
        TW_EXPECTED_ASSERTION ": failed assertion `kIOReturnSuccess == result'\n");
}

} // namespace
