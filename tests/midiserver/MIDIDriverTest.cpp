/*
 * Drives a MIDIDriver subclass as a plug-in host would, through the function table behind its
 * MIDIDriverRef, from creation and interface lookup to the Release that deletes it.
 */
#include "coremidi/MIDIDriver.h"

#include <gtest/gtest.h>

namespace {

const CFUUIDRef kFactory = CFSTR("0F7A2B3C-4D5E-4F60-8172-93A4B5C6D7E8");

class CountingDriver : public MIDIDriver {
public:
    explicit CountingDriver(bool& gone) : MIDIDriver(kFactory), gone_(gone) {}
    // The flag lives in the test, because the object cannot be asked once the last Release has
    // deleted it.
    ~CountingDriver() override { gone_ = true; }
    OSStatus Start(MIDIDeviceListRef) override
    {
        ++starts;
        return noErr;
    }
    int starts = 0;

private:
    bool& gone_;
};

TEST(MIDIDriver, TheServerReachesTheDriverThroughItsInterface)
{
    bool gone = false;
    auto* driver = new CountingDriver(gone);
    EXPECT_EQ(MIDIDriverInstanceCount(kFactory), 1);
    MIDIDriverRef ref = driver->Self();
    EXPECT_EQ(MIDIDriver::From(ref), driver);

    void* found = nullptr;
    // The failed lookup must add no reference, or the releases below would not count down to 1 and
    // 0.
    EXPECT_EQ((*ref)->QueryInterface(ref, CFSTR("00000000-0000-0000-0000-000000000001"), &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ((*ref)->QueryInterface(ref, kMIDIDriverInterface2ID, &found), S_OK);
    EXPECT_EQ(found, static_cast<void*>(ref));

    EXPECT_EQ((*ref)->Start(ref, nullptr), noErr);
    EXPECT_EQ(driver->starts, 1);
    EXPECT_EQ((*ref)->Stop(ref), noErr) << "what a driver does not override answers noErr";

    // One reference from the factory, one from QueryInterface.
    EXPECT_EQ((*ref)->Release(ref), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ((*ref)->Release(ref), 0u);
    EXPECT_TRUE(gone);
    EXPECT_EQ(MIDIDriverInstanceCount(kFactory), 0);
}

} // namespace
