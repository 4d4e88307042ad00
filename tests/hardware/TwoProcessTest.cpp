// Two programs hold one card of a real tidewell-driverd at once.
#include "mixer/core/CHardware.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a real driver daemon on a private socket and has two processes, this test and a spawned
// second client, write gains to its card 0 in turn, then checks the daemon's log for the
// interleaved order. Daemon's constructor exports TIDEWELL_DRIVER, so it must exist before either
// program opens a card; the client inherits the variable through environ. Two pipes keep the
// processes in step: the client's "opened" line shows that its first write has returned, and
// closing its standard input releases the second.
extern char** environ;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// posix_spawn does not search PATH, so args[0] must be a usable path and args must not be empty.
// The argv pointers borrow from args, which outlives the call.
pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Connects and hangs up at once, because a socket file on disk does not prove that a process is
// listening on it.
bool answers(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Reaps the child. A failed wait and a death by signal both give -1, so a crash cannot pass for
// status 0.
int exitStatus(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// tidewell-driverd on a socket in a fresh folder, stopped with SIGTERM.
class Daemon {
public:
    Daemon()
    {
        std::string pattern = (fs::temp_directory_path() / "tw-twoproc-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made)
            return;
        folder = made;
        socketPath = (folder / "driver.sock").string();
        std::ofstream(folder / "cards.json") << R"([{"type":0,"name":"Shared"}])";
        pid = spawn({TW_DRIVERD, "--socket", socketPath, "--cards", (folder / "cards.json").string()});
        // The daemon is another process: wait, boundedly, for it to listen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Ends early when the spawn failed. After a timeout the constructor still returns
        // normally, which is why the test asserts answers() again.
        while (pid > 0 && !answers(socketPath) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        setenv("TIDEWELL_DRIVER", socketPath.c_str(), 1);
    }
    ~Daemon()
    {
        unsetenv("TIDEWELL_DRIVER");
        // The guard matters: kill with pid -1 would signal every process the caller may signal.
        // Reaping before remove_all means the daemon has ended when its folder goes.
        if (pid > 0) {
            kill(pid, SIGTERM);
            exitStatus(pid);
        }
        if (!folder.empty())
            fs::remove_all(folder);
    }

    json log() const
    {
        const std::string command = std::string(TW_CTL) + " --socket " + socketPath + " log";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        // With exceptions off, bad or empty output gives a discarded value, which the caller's
        // is_array() check catches.
        return json::parse(out, nullptr, false);
    }

    fs::path folder;
    std::string socketPath;
    pid_t pid = -1;
};

json fifoWords(const json& log)
{
    json words = json::array();
    for (const json& entry : log)
        if (entry.value("kind", "") == "fifo")
            words.push_back(entry["word"]);
    return words;
}

TEST(TwoPrograms, BothWriteToOneCard)
{
    Daemon daemon;
    ASSERT_GT(daemon.pid, 0);
    ASSERT_TRUE(answers(daemon.socketPath));

    auto mixer = std::make_unique<CHardware>();
    ASSERT_EQ(mixer->OpenDriver(0), 1);
    ASSERT_EQ(mixer->failed, 0);
    EXPECT_EQ(mixer->WriteVolume2k(1, 1111, 1), 1);

    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // The client must not keep its own copy of the write end of its input, or its getchar loop
    // would never see end of file.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const pid_t child = spawn({TW_SECOND_CLIENT, "2", "5000"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    ASSERT_GT(child, 0);

    char said[16] = {};
    // Blocks until the client flushes its line or exits. The parent has closed its copy of the
    // write end, so an early exit gives 0 bytes and a failed comparison rather than a hang.
    const ssize_t n = read(fromChild[0], said, sizeof said - 1);
    close(fromChild[0]);
    EXPECT_STREQ(std::string(said, n > 0 ? size_t(n) : 0).c_str(), "opened\n");

    // Both connections are open now.
    EXPECT_EQ(mixer->WriteVolume2k(1, 2222, 1), 1);
    // End of file lets the client make its second write. Waiting for its exit afterwards puts 5001
    // ahead of 3333 in the log.
    close(toChild[1]);
    EXPECT_EQ(exitStatus(child), 0);
    EXPECT_EQ(mixer->WriteVolume2k(1, 3333, 1), 1);
    mixer->DriverClose();

    const json log = daemon.log();
    ASSERT_TRUE(log.is_array()) << log;
    // Each word carries the crosspoint above bit 16 and the gain below: crosspoint 1 with gain
    // 1111 is 0x10000 + 1111. The client got "2" and "5000", so it writes 5000 and then 5001.
    EXPECT_EQ(fifoWords(log), json::array({0x10000 + 1111, 0x20000 + 5000, 0x10000 + 2222, 0x20000 + 5001,
                                           0x10000 + 3333}));
    int modeWrites = 0;
    for (const json& entry : log)
        modeWrites += entry.value("kind", "") == "register" && entry["address"] == 64 && entry["value"] == 0xA00;
    EXPECT_EQ(modeWrites, 2);
}

} // namespace
