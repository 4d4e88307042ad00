// With no driver running and TIDEWELL_DRIVER unset, the layer starts one on
// the default socket.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The process whose command line names the socket.
pid_t driverServing(const std::string& socket)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        const std::string line(std::istreambuf_iterator<char>(file), {});
        if (line.find("tidewell-driverd") != std::string::npos && line.find(socket) != std::string::npos)
            return pid_t(std::stoi(name));
    }
    return 0;
}

class AutoSpawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tidewell-spawn-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        runtime = pattern;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("TIDEWELL_DRIVER");
    }
    void TearDown() override
    {
        const std::string socket = (runtime / "tidewell-dsp" / "driver.sock").string();
        if (const pid_t pid = driverServing(socket)) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 500 && fs::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fs::remove_all(runtime);
    }
    fs::path runtime;
};

TEST_F(AutoSpawn, FirstQueryStartsTheDefaultDriver)
{
    io_iterator_t iterator = 0;
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    const io_service_t service = IOIteratorNext(iterator);
    ASSERT_NE(service, 0u);
    EXPECT_EQ(IOIteratorNext(iterator), 0u); // one card by default
    io_connect_t connection = 0;
    ASSERT_EQ(IOServiceOpen(service, mach_task_self(), 0, &connection), kIOReturnSuccess);
    char name[kCardNameSize];
    size_t size = sizeof(name);
    EXPECT_EQ(IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, name, &size), kIOReturnSuccess);
    EXPECT_STREQ(name, "Lumaport");
    IOServiceClose(connection);
    IOObjectRelease(service);
    IOObjectRelease(iterator);

    const fs::path folder = runtime / "tidewell-dsp";
    EXPECT_TRUE(fs::is_socket(folder / "driver.sock"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(driverServing((folder / "driver.sock").string()), 0);
}

TEST_F(AutoSpawn, ExplicitSocketIsNeverStartedOn)
{
    const std::string socket = (runtime / "elsewhere.sock").string();
    setenv("TIDEWELL_DRIVER", socket.c_str(), 1);
    io_iterator_t iterator = 0;
    EXPECT_NE(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    EXPECT_EQ(IONotificationPortCreate(kIOMasterPortDefault), nullptr);
    EXPECT_FALSE(fs::exists(socket));
    unsetenv("TIDEWELL_DRIVER");
}

} // namespace
