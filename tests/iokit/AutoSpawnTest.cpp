// With no driver running and TIDEWELL_DRIVER unset, the layer starts one on
// the default socket.
#include "iokit/IOKitLib.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/testing/ProcessNaming.h"
#include "kdriver/wire/WireSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks when the IOKit layer starts a driver by itself and when it must refuse. Each test gets a
// fresh XDG_RUNTIME_DIR, so the default socket path is private to it, and a service query is what
// triggers the start. The driver outlives the program that started it, so tests and TearDown find
// it again by searching for a process whose naming includes both the driver's name and that socket
// path; 0 means none. Tests that need a program to end, or to lose its driver, fork a child and
// judge it by its exit status.
pid_t driverServing(const std::string& socket)
{
    return tw::testing::processNaming({"tidewell-driverd", socket});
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
        // The driver is not waited for as a child; the sign that it has shut down is its socket
        // file disappearing. The wait is limited to about five seconds, and the folder is removed
        // only after it.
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
    // Passed in as the capacity of name; the call takes it by pointer.
    size_t size = sizeof(name);
    EXPECT_EQ(IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, name, &size), kIOReturnSuccess);
    EXPECT_STREQ(name, "Lumaport");
    IOServiceClose(connection);
    IOObjectRelease(service);
    IOObjectRelease(iterator);

    const fs::path folder = runtime / "tidewell-dsp";
    EXPECT_TRUE(fs::is_socket(folder / "driver.sock"));
    // The mask limits the comparison to the read, write and execute bits, so a setgid bit
    // inherited from the parent folder would not matter.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(driverServing((folder / "driver.sock").string()), 0);
}

// Gives an empty string instead of throwing when the link cannot be read, for example when a
// descriptor closes while the fd folder is being listed.
std::string linkTarget(const fs::path& link)
{
    std::error_code error;
    return fs::read_symlink(link, error).string();
}

// The kernel separates the arguments with NUL bytes. Turning them into spaces lets a search for
// "--exit-idle 30" match an option and its value, which are two arguments.
std::string commandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string line(std::istreambuf_iterator<char>(file), {});
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// A program whose output goes into a pipe starts the driver and ends; the
// pipe must end with it, so the driver holds none of its descriptors.
TEST_F(AutoSpawn, StartedDriverDetachesFromTheProgram)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        dup2(pipeFds[1], 10); // inherited, as a careless parent leaves them
        close(pipeFds[0]);
        io_iterator_t iterator = 0;
        const kern_return_t result = IOServiceGetMatchingServices(
            kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator);
        // _exit leaves the forked copy without running the test program's exit handlers or
        // flushing stdio buffers copied from the parent.
        _exit(result == kIOReturnSuccess ? 0 : 1);
    }
    // While the parent held this end, the pipe could never report end of file, whatever the driver
    // did.
    close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pollfd watched{pipeFds[0], POLLIN, 0};
    // poll also wakes on hang-up, so it returns 1 once the last writer is gone; a driver still
    // holding the pipe runs into the ten-second limit. The read of 0 bytes then shows that this
    // was end of file and not output.
    ASSERT_EQ(poll(&watched, 1, 10000), 1) << "the driver keeps the program's output open";
    char byte;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 0);
    close(pipeFds[0]);

    const fs::path folder = runtime / "tidewell-dsp";
    const pid_t driver = driverServing((folder / "driver.sock").string());
    ASSERT_NE(driver, 0);
    EXPECT_NE(getsid(driver), getsid(0)); // a session of its own
    EXPECT_NE(commandLine(driver).find("--exit-idle 30"), std::string::npos) << commandLine(driver);
    const fs::path fds = "/proc/" + std::to_string(driver) + "/fd";
    EXPECT_EQ(linkTarget(fds / "0"), "/dev/null");
    EXPECT_EQ(linkTarget(fds / "1"), "/dev/null");
    EXPECT_EQ(linkTarget(fds / "2"), (folder / "driverd.log").string());
    for (const fs::directory_entry& fd : fs::directory_iterator(fds))
        EXPECT_EQ(linkTarget(fd.path()).find("pipe:"), std::string::npos) << fd.path();
}

// The socket folder is someone else's, or open to everyone: the layer neither
// connects there nor starts a driver in it.
TEST_F(AutoSpawn, ForeignOrOpenSocketFolderIsNeitherUsedNorStartedIn)
{
    const fs::path folder = runtime / "tidewell-dsp";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    io_iterator_t iterator = 0;
    EXPECT_NE(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    EXPECT_FALSE(fs::exists(folder / "driver.sock"));
    // The mode must come back unchanged: the layer has to refuse the folder, not tighten it and
    // carry on.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::all);
    // Only root can give a folder to another user, so the ownership half is left out for other
    // accounts.
    if (geteuid() != 0)
        return;
    // Back to owner-only first, so that the foreign owner is the only reason left to refuse.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_NE(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass), &iterator),
              kIOReturnSuccess);
    EXPECT_FALSE(fs::exists(folder / "driver.sock"));
    EXPECT_EQ(driverServing((folder / "driver.sock").string()), 0);
}

// True when the query succeeds. With no driver running, the call itself may start one, so it is an
// action as well as a check.
bool servicesFound()
{
    io_iterator_t iterator = 0;
    const bool found = IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kTidewellServiceClass),
                                                    &iterator) == kIOReturnSuccess;
    if (found)
        IOObjectRelease(iterator);
    return found;
}

// A program whose driver was killed waits for one to come back rather than
// starting one of its own, which would take the place of the one the user
// starts again. In a child, so that the loss stays with it.
TEST_F(AutoSpawn, AProgramThatLostItsDriverStartsNoOther)
{
    const std::string socket = (runtime / "tidewell-dsp" / "driver.sock").string();
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    // The exit status tells the cases apart: 2 when the first query failed, 3 when the driver was
    // not found or not killed, 1 when the query after the loss succeeded, and 0 when it failed as
    // wanted.
    if (program == 0) {
        if (!servicesFound())
            _exit(2);
        const pid_t driver = driverServing(socket);
        if (driver == 0 || kill(driver, SIGKILL) != 0)
            _exit(3);
        // kill returns before the driver is necessarily gone. Connecting until it is refused makes
        // sure the next query cannot still reach the dying one.
        for (int fd; (fd = tw::wire::connectUnixSocket(socket)) >= 0;) {
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        _exit(servicesFound() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it started a driver after the loss";
    // Looks from outside as well, since a failed query alone would not rule out a driver started
    // in the background.
    EXPECT_EQ(driverServing(socket), 0);
}

TEST_F(AutoSpawn, ExplicitSocketIsNeverStartedOn)
{
    // Nothing listens on this path. Naming it in TIDEWELL_DRIVER must make both the query and the
    // notification port fail, with no socket created there.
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
