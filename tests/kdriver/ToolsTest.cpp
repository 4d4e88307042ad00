// tidewell-driverd and tidewell-ctl as programs: command lines, output and
// exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A status of -1 means that the program did not exit normally, for example because a signal ended
// it.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the two programs as a user would, each test with its own folder and socket. daemons lists
// the drivers that still have to be stopped and waited for.
class Tools : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tidewell-tools-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        // The "run" folder is only named here; the driver has to create it.
        socket = (folder / "run" / "driver.sock").string();
    }
    void TearDown() override
    {
        // Ends drivers that a test left running, also after a failed assertion. Each is waited for
        // before the folder with its socket is removed.
        for (pid_t pid : daemons) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(folder);
    }

    // Runs a program through the shell and waits for it to end. Single quotes keep spaces and
    // empty arguments intact, so an argument must not contain a single quote itself. Every run
    // overwrites the same two output files, which is why their text is read into the result at
    // once.
    Outcome run(const std::vector<std::string>& args)
    {
        const fs::path out = folder / "out", err = folder / "err";
        std::string line;
        for (const std::string& arg : args)
            line += "'" + arg + "' ";
        const int raw = std::system((line + ">" + out.string() + " 2>" + err.string()).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    Outcome ctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), {TW_CTL, "--socket", socket});
        return run(args);
    }

    // Starts a driver in the background and returns once it answers. It is spawned directly, not
    // through the shell, so the pid is the driver's own and can be signalled and waited for.
    pid_t startDaemon(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{TW_DRIVERD, "--socket", socket};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, TW_DRIVERD, nullptr, nullptr, argv.data(), environ), 0);
        daemons.push_back(pid);
        // Ready once the socket answers.
        for (int i = 0; i < 500 && ctl({"cards"}).status != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }
    int stopDaemon(pid_t pid)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        // The pid has been waited for and may be reused by the system, so TearDown must not signal
        // it.
        std::erase(daemons, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
    std::string socket;
    std::vector<pid_t> daemons;
};

TEST_F(Tools, DaemonServesTheCardsFileUntilSigterm)
{
    const fs::path cards = folder / "cards.json";
    std::ofstream(cards) << R"([{"type":3,"name":"Studio","rate":96000},{"type":1,"link":"down"}])";
    const pid_t daemon = startDaemon({"--cards", cards.string()});
    EXPECT_TRUE(fs::is_socket(socket));
    // The driver created this folder itself and must have closed it to other users.
    EXPECT_EQ(fs::status(fs::path(socket).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const Outcome listed = ctl({"cards"});
    EXPECT_EQ(listed.status, 0);
    const json cardsListed = json::parse(listed.out);
    ASSERT_EQ(cardsListed.size(), 2u);
    EXPECT_EQ(cardsListed[0]["name"], "Studio");
    EXPECT_EQ(cardsListed[0]["rate"], 96000);
    EXPECT_EQ(cardsListed[1]["type"], 1);
    EXPECT_EQ(cardsListed[1]["link"], "down");
    EXPECT_TRUE(listed.err.empty());
    // A successful set prints the card's new state as JSON.
    EXPECT_EQ(json::parse(ctl({"set", "1", "rate=44100"}).out)["rate"], 44100);
    // Status 0 shows that the driver handled the signal and shut down; being killed by it would
    // give -1.
    EXPECT_EQ(stopDaemon(daemon), 0);
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(Tools, CtlErrorsGoToStderrWithStatusOne)
{
    startDaemon({});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"remove-card", "4"}, "tidewell-ctl: no card 4\n"},
        {{"set", "0", "lock.spdif=2"}, "tidewell-ctl: bad value for lock.spdif: \"2\"\n"},
        {{"nonsense"}, "tidewell-ctl: unknown command \"nonsense\"\n"},
    };
    for (const auto& [args, message] : cases) {
        const Outcome outcome = ctl(args);
        EXPECT_EQ(outcome.status, 1);
        // The whole text is compared, so errors are one line each, and standard output stays empty
        // for programs that read it.
        EXPECT_EQ(outcome.err, message);
        EXPECT_TRUE(outcome.out.empty());
    }
    const Outcome usage = run({TW_CTL});
    EXPECT_EQ(usage.status, 1);
    // rfind with position 0 matches only at the start of the text, so a result of 0 means "begins
    // with".
    EXPECT_EQ(usage.err.rfind("tidewell-ctl: missing a command\nusage: tidewell-ctl", 0), 0u) << usage.err;
    // The byte 0xff never occurs in UTF-8. Counting starts after the program name: --socket, its
    // path, set, 0, and then this as argument 5.
    const Outcome notUtf8 = ctl({"set", "0", "rate=\xff"});
    EXPECT_EQ(notUtf8.status, 1);
    EXPECT_EQ(notUtf8.err, "tidewell-ctl: argument 5 is not UTF-8 text\n");
    // The refused commands must leave the driver running and answering.
    EXPECT_EQ(ctl({"cards"}).status, 0);
}

TEST_F(Tools, CtlWithoutDriverSaysWhereAndHowToStartOne)
{
    const Outcome outcome = ctl({"cards"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("tidewell-ctl: no driver at " + socket, 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("start one with: tidewell-driverd --socket " + socket), std::string::npos)
        << outcome.err;
}

TEST_F(Tools, CtlRefusesASocketInAFolderOpenToOthers)
{
    startDaemon({});
    // The driver keeps running here; it is the client that looks at the folder's mode and
    // declines. Closing the folder again is enough to make it work.
    fs::permissions(fs::path(socket).parent_path(), fs::perms::all);
    const Outcome outcome = ctl({"cards"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("tidewell-ctl: refusing to use " + socket + ": the socket folder", 0), 0u) << outcome.err;
    fs::permissions(fs::path(socket).parent_path(), fs::perms::owner_all);
    EXPECT_EQ(ctl({"cards"}).status, 0);
}

// Help and version need no driver, go to standard output and succeed.
TEST_F(Tools, HelpAndVersionWithoutDriver)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{TW_CTL, "--help"}, "usage: tidewell-ctl"},
        {{TW_CTL, "-h"}, "usage: tidewell-ctl"},
        {{TW_CTL, "help"}, "usage: tidewell-ctl"},
        {{TW_CTL, "--socket", socket, "help"}, "usage: tidewell-ctl"},
        {{TW_CTL, "--version"}, "tidewell-ctl "},
        {{TW_DRIVERD, "--help"}, "usage: tidewell-driverd"},
        {{TW_DRIVERD, "-h"}, "usage: tidewell-driverd"},
        {{TW_DRIVERD, "--version"}, "tidewell-driverd "},
    };
    for (const auto& [args, start] : cases) {
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 0) << args[1];
        EXPECT_EQ(outcome.out.rfind(start, 0), 0u) << outcome.out;
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
    // Asking the driver for help or its version must not start it.
    EXPECT_FALSE(fs::exists(socket));
}

// Every key `set` takes is in the usage, every card-file field in the
// driver's help.
TEST_F(Tools, HelpNamesEveryKeyAndField)
{
    const std::string ctlHelp = run({TW_CTL, "--help"}).out;
    // These lists are kept by hand: a new key or field is checked only once it is added here.
    for (const char* key : {"rate=", "link=", "box=", "upper-inputs=", "upper-outputs=", "lock.IN=", "sync.IN=",
                            "signal.inK=", "signal.playK=", "midi-take="})
        EXPECT_NE(ctlHelp.find(key), std::string::npos) << key;
    const std::string driverHelp = run({TW_DRIVERD, "--help"}).out;
    for (const char* field : {"\"type\"", "\"name\"", "\"revision\"", "\"model\"", "\"rate\"", "\"link\"",
                              "\"box\"", "\"lock\"", "\"sync\"", "\"signals\""})
        EXPECT_NE(driverHelp.find(field), std::string::npos) << field;
}

// Started with --exit-idle, the driver ends by itself once nobody is connected.
TEST_F(Tools, IdleDriverEndsByItself)
{
    // The polling in startDaemon has already connected and left again, and with 0 seconds allowed
    // the driver may end right after that.
    const pid_t daemon = startDaemon({"--exit-idle", "0"});
    int status = 0;
    // waitpid with WNOHANG returns 0 while the driver runs, and fills in status once it has ended.
    // The loop allows about ten seconds.
    for (int i = 0; i < 1000 && waitpid(daemon, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::erase(daemons, daemon);
    ASSERT_TRUE(WIFEXITED(status)) << "still running";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(Tools, DaemonRefusesBadStarts)
{
    const fs::path broken = folder / "broken.json";
    // A well-formed list with a type outside 0 to 4, so the field check has to catch it and not
    // the JSON parser.
    std::ofstream(broken) << R"([{"type":9}])";
    const fs::path notJson = folder / "not.json";
    std::ofstream(notJson) << "cards";
    // Each case is appended to a valid --socket option. For the empty path this makes a second
    // --socket, which must be refused in spite of the good one before it.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--cards", broken.string()}, "card field \"type\" must be an integer from 0 to 4"},
        {{"--cards", notJson.string()}, "the cards must be a JSON list"},
        {{"--cards", (folder / "missing.json").string()}, "cannot read"},
        {{"--bogus"}, "usage: tidewell-driverd"},
        {{"--cards"}, "tidewell-driverd: --cards needs a value\nusage: tidewell-driverd"},
        {{"--socket", ""}, "tidewell-driverd: --socket needs a path"},
        {{"--exit-idle", "soon"}, "tidewell-driverd: --exit-idle needs a number of seconds"},
    };
    for (const auto& [extra, message] : cases) {
        std::vector<std::string> args{TW_DRIVERD, "--socket", socket};
        args.insert(args.end(), extra.begin(), extra.end());
        // run() returns only when the program ends, so a driver that accepted a bad start would
        // block here.
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1) << message;
        // Searched for instead of compared, because the output can hold more than the expected
        // words.
        EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    }
    std::ofstream(folder / "plain") << "not a folder";
    // The folder part of this path is a regular file.
    const Outcome noFolder = run({TW_DRIVERD, "--socket", (folder / "plain" / "driver.sock").string()});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("plain is not a folder"), std::string::npos) << noFolder.err;

    // Someone else's folder, where this test may give one away.
    const fs::path theirs = folder / "theirs";
    fs::create_directory(theirs);
    // Without root the ownership cannot be changed; this part is then passed over and the rest of
    // the test still runs.
    if (geteuid() == 0 && chown(theirs.c_str(), 65534, 65534) == 0) {
        const Outcome foreign = run({TW_DRIVERD, "--socket", (theirs / "driver.sock").string()});
        EXPECT_EQ(foreign.status, 1);
        EXPECT_NE(foreign.err.find("belongs to another user"), std::string::npos) << foreign.err;
    }

    startDaemon({});
    // The second driver has to give up by itself and leave the first one's socket alone.
    const Outcome second = run({TW_DRIVERD, "--socket", socket});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a driver already serves"), std::string::npos) << second.err;
    EXPECT_EQ(ctl({"cards"}).status, 0); // the first one is untouched
}

} // namespace
