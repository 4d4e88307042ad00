// An installed copy holds every program with what it needs, and a program
// started from it starts the driver installed beside it.
#include "kdriver/testing/ProcessNaming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Installs the build tree into a temporary prefix once for the whole suite, then checks that copy
// from outside. One test looks for the expected files and searches the program binaries for the
// build path; the other starts an installed program in a bare environment and checks through /proc
// which driver binary it brought up. The program names come from a comma-separated build
// definition, split here. The tests share the static folder, prefix and install status, and each
// stops in SetUp unless the install succeeded.
std::vector<std::string> installedPrograms()
{
    std::vector<std::string> programs;
    std::stringstream list(TW_INSTALLED_PROGRAMS);
    for (std::string program; std::getline(list, program, ',');)
        programs.push_back(program);
    return programs;
}

// Sleeps 10 ms after each failed try, up to 1000 times, so it gives up after about ten seconds.
// done may be called many times and must allow for that.
template <typename Done> bool eventually(Done done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "tidewell-install-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        prefix = folder / "prefix";
        // The single quotes keep paths with spaces whole in the shell. The output goes to
        // install.log in the temporary folder, which is removed with the suite.
        const std::string command = std::string("'") + TW_CMAKE + "' --install '" + TW_BUILD_DIR + "' --prefix '" +
                                    prefix.string() + "' >'" + (folder / "install.log").string() + "' 2>&1";
        installStatus = std::system(command.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }
    void SetUp() override { ASSERT_EQ(installStatus, 0) << "cmake --install failed"; }

    static fs::path folder;
    static fs::path prefix;
    static int installStatus;
};
fs::path Installed::folder;
fs::path Installed::prefix;
// Starts nonzero so that a failed mkdtemp, which leaves SetUpTestSuite before the install runs,
// still fails every test in SetUp.
int Installed::installStatus = -1;

TEST_F(Installed, HoldsEveryProgramAndWhatItNeeds)
{
    for (const std::string& program : installedPrograms()) {
        const fs::path path = prefix / "bin" / program;
        EXPECT_TRUE(fs::is_regular_file(path)) << program;
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << program;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib/Tidewell_DSP_MIDI.plugin/Tidewell_DSP_MIDI.so"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib/Tidewell_DSP_MIDI.plugin/Info.json"));
    EXPECT_TRUE(fs::is_directory(prefix / "share/tidewell-dsp/settings/main.nib"));
    // Nothing of the build tree is named inside the installed programs.
    for (const std::string& program : installedPrograms()) {
        std::ifstream file(prefix / "bin" / program, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(bytes.find(std::string(TW_BUILD_DIR) + "/bin"), std::string::npos) << program;
    }
}

TEST_F(Installed, ProgramStartsTheDriverInstalledBesideIt)
{
    const fs::path runtime = folder / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directory(folder / "config");
    // Built from scratch rather than copied, so a TIDEWELL_DRIVER set for the test run cannot
    // steer the program to another driver.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime.string(),
                                         "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                         "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    if (const char* home = std::getenv("HOME"))
        environment.push_back(std::string("HOME=") + home);
    // Filled only once environment is complete, since a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string program = (prefix / "bin" / "tvax-settings").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t settings = 0;
    ASSERT_EQ(posix_spawn(&settings, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const std::string socket = (runtime / "tidewell-dsp" / "driver.sock").string();
    pid_t driver = 0;
    // The condition also stores the pid it finds. On a timeout driver stays 0, and the steps below
    // that need a pid are skipped.
    EXPECT_TRUE(eventually([&] { return (driver = tw::testing::processNaming({socket})) != 0; }));
    if (driver) {
        std::error_code error;
        // The exe link names the binary that is really running, so a driver started from the build
        // tree would fail here even on the right socket.
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(driver) + "/exe", error),
                  prefix / "bin" / "tidewell-driverd");
    }
    kill(settings, SIGTERM);
    waitpid(settings, nullptr, 0);
    if (driver) {
        kill(driver, SIGTERM);
        // The driver was started by the program, not by this test, so waitpid is no use for it.
        // Signal 0 delivers nothing and only asks whether the pid still exists.
        EXPECT_TRUE(eventually([&] { return kill(driver, 0) != 0; }));
    }
}

} // namespace
