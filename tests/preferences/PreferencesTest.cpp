/*
 * Sets and reads preferences through the CFPreferences calls and compares the outcome with the
 * JSON file beneath them. The fixture points XDG_CONFIG_HOME at a temporary folder and installs a
 * bundle name, and the tests then either prepare a file before the first read or look at it after
 * a set. Cases that need lowered limits, another user or captured error output run in a forked
 * child. The environment and the main bundle are shared by the whole process, so their setup has
 * to come before any preference call.
 */
#include "corefoundation/CFPreferences.h"
#include "corefoundation/MainBundle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test writes into a config folder of its own, under a folder that
// does not exist yet.
class Preferences : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/preferences-XXXXXX";
        root = mkdtemp(pattern);
        config = root / "config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The first field becomes the base name of the file that file() looks for.
        tw::setMainBundle({"tvax-test", "", "", false});
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path file() const { return config / "tvax-test.json"; }
    // Parses with exceptions off, so a missing or malformed file gives a discarded value and not a
    // throw.
    nlohmann::json onDisk() const
    {
        std::ifstream in(file());
        return nlohmann::json::parse(in, nullptr, false);
    }
    static std::string slurp(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Creates the folder first, as SetUp leaves it absent. The stream is a temporary that closes
    // at the end of its statement, so the text is on disk when this returns.
    void writeFile(const std::string& text) const
    {
        fs::create_directories(config);
        std::ofstream(file()) << text;
    }

    // Gives up its own references straight after the set, so later reads depend on what the store
    // has kept.
    static void setInt(const char* key, int value)
    {
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &value);
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
        CFPreferencesSetAppValue(name, number, kCFPreferencesCurrentApplication);
        CFRelease(name);
        CFRelease(number);
    }
    // -1 when missing or not an integer, as the programs read them.
    static int readInt(const char* key)
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
        CFPropertyListRef value = CFPreferencesCopyAppValue(name, kCFPreferencesCurrentApplication);
        CFRelease(name);
        // A stored -1 looks the same as a missing key, so tests that store -1 check the file
        // instead.
        int result = -1;
        // The type is checked before the cast because a preference may also be a string.
        if (value && CFGetTypeID(value) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &result);
        if (value)
            CFRelease(value);
        return result;
    }

    fs::path root, config;
};

} // namespace

TEST_F(Preferences, ValuesAreWrittenThroughAtEverySet)
{
    setInt("Card1", 0x01004000);
    setInt("DDS", -1);
    CFPreferencesSetAppValue(CFSTR("last window"), CFSTR("Mixer (Studio)"), kCFPreferencesCurrentApplication);
    // Read before any synchronise, so the values can only have been written by the sets
    // themselves.
    auto json = onDisk();
    EXPECT_EQ(json["Card1"], 0x01004000);
    EXPECT_EQ(json["DDS"], -1);
    EXPECT_EQ(json["last window"], "Mixer (Studio)");
    EXPECT_EQ(readInt("Card1"), 0x01004000);
    EXPECT_EQ(readInt("Missing"), -1);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    for (auto& entry : fs::directory_iterator(config))
        EXPECT_EQ(entry.path(), file()) << "no temporary file is left";
}

TEST_F(Preferences, AnotherRunReadsWhatThisOneStored)
{
    // JSON has no hexadecimal numbers: 16793600 is 0x01004000.
    writeFile(R"json({"Card1": 16793600, "Frequency Select": 7, "last window": "Matrix (A)"})json");
    EXPECT_EQ(readInt("Card1"), 16793600);
    EXPECT_EQ(readInt("Frequency Select"), 7);
}

TEST_F(Preferences, NullRemovesAKey)
{
    setInt("Coarse Fader", 500);
    CFPreferencesSetAppValue(CFSTR("Coarse Fader"), nullptr, kCFPreferencesCurrentApplication);
    // The removal has to show both through the store and in the file.
    EXPECT_EQ(readInt("Coarse Fader"), -1);
    EXPECT_FALSE(onDisk().contains("Coarse Fader"));
}

// A file that cannot be read as preferences reads as empty, and stays as it
// was however the program sets and synchronises.
TEST_F(Preferences, FilesThatAreNotOursAreReadAsEmptyAndLeftAsTheyAre)
{
    // Well-formed JSON with 5 << 20 = 5242880 bytes of padding, so its size is the only ground for
    // refusing it.
    const std::string oversized = "{\"Card1\": 5, \"pad\": \"" + std::string(5 << 20, 'x') + "\"}";
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
        {"cut short", [](const fs::path& f) { std::ofstream(f) << "{\"Card1\": 5"; }},
        {"a list", [](const fs::path& f) { std::ofstream(f) << "[1, 2, 3]"; }},
        {"garbage", [](const fs::path& f) { std::ofstream(f) << "\x01\x02garbage"; }},
        {"null", [](const fs::path& f) { std::ofstream(f) << "null"; }},
        {"oversized", [&](const fs::path& f) { std::ofstream(f) << oversized; }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : cases) {
        // A new config folder makes the store read the file afresh.
        config = root / name;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        fs::create_directories(config);
        make(file());
        // Only regular files are read, since opening a FIFO that has no writer would block.
        const std::string before = fs::is_regular_file(file()) ? slurp(file()) : "";
        const fs::file_type kind = fs::symlink_status(file()).type();

        EXPECT_EQ(readInt("Card1"), -1) << name;
        // The set takes effect in memory even though the file is refused, which is why the
        // synchronise fails while the read after it gives 3.
        setInt("Card1", 3);
        EXPECT_FALSE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication)) << name;
        EXPECT_EQ(readInt("Card1"), 3) << name << ": this run still has what it set";

        EXPECT_EQ(fs::symlink_status(file()).type(), kind) << name;
        if (kind == fs::file_type::regular) {
            // EXPECT_EQ would print both strings on a mismatch, which is megabytes of text in the
            // oversized case.
            EXPECT_TRUE(slurp(file()) == before) << name;
        }
        // One entry means that no temporary file was left beside the original.
        EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 1) << name;
    }
}

TEST_F(Preferences, AnEmptyFileIsAFreshOne)
{
    // Whitespace alone is no valid JSON either, yet it counts as an empty store that may be
    // written, unlike the malformed files above.
    writeFile("\n");
    EXPECT_EQ(readInt("Card1"), -1);
    setInt("Card1", 3);
    EXPECT_EQ(onDisk()["Card1"], 3);
}

// Booleans, lists and objects are no values of the programs', but the file
// keeps them.
TEST_F(Preferences, ValuesOfOtherKindsAreWrittenBackAsTheyWere)
{
    // Huge is 2^64 - 1, which fits no signed 64-bit integer and is not exact as a double, so it
    // survives only if it is kept as unsigned.
    const nlohmann::json original = nlohmann::json::parse(
        R"({"Card1": 5, "Fine Active": true, "List": [1, "two", null], "Object": {"a": {"b": 1.5}}, "Huge": 18446744073709551615})");
    writeFile(original.dump());
    setInt("Card1", 6);
    nlohmann::json expected = original;
    expected["Card1"] = 6;
    EXPECT_EQ(onDisk(), expected);
    // Null also removes a key whose kind cannot be read through the store.
    CFPreferencesSetAppValue(CFSTR("List"), nullptr, kCFPreferencesCurrentApplication);
    expected.erase("List");
    EXPECT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    EXPECT_EQ(onDisk(), expected);
}

namespace {

// What a child process writes to its standard error and how it ends.
struct ChildRun {
    // WIFEXITED rejects -1, so a run whose pipe could not be made fails the caller's assertion.
    int status = -1;
    std::string error;
};

// Forks so that whatever the body changes, such as limits, signal handling, user IDs or the
// store's memory, ends with the child. The child's standard error goes into the pipe and the
// body's result becomes the exit code. It leaves through _exit, so neither the fixture's TearDown
// nor the exit handlers inherited from the parent run a second time.
ChildRun inChild(const std::function<int()>& body)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        _exit(body());
    }
    // read reports the end only once every write end is closed. With the parent's own copy still
    // open the loop below would never finish.
    close(pipeFds[1]);
    ChildRun run;
    char buffer[512];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        run.error.append(buffer, size_t(got));
    close(pipeFds[0]);
    // Waiting comes after the pipe is drained, because a child blocked on a full pipe would never
    // exit.
    waitpid(child, &run.status, 0);
    return run;
}

} // namespace

// A disk too full for the new file: the old one stays whole, no piece of the
// new one is left, and the program says so.
TEST_F(Preferences, ASaveThatDoesNotFitLeavesTheOldFileAndSaysSo)
{
    writeFile(R"({"Card1": 5})");
    const ChildRun run = inChild([] {
        // The signal's default action ends the process. Ignored, it lets the write fail with an
        // error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Even the shortest form, {"Card1":6}, takes 11 bytes. The limit does not apply to the
        // pipe, so the message still gets through.
        const rlimit small{8, 8}; // a file of more than 8 bytes does not fit
        setrlimit(RLIMIT_FSIZE, &small);
        setInt("Card1", 6);
        // Exit code 0 stands for the failed synchronise that is expected here.
        return CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication) ? 1 : 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the synchronise failed";
    EXPECT_NE(run.error.find("cannot save the preferences to " + file().string()), std::string::npos) << run.error;
    // The second search starts one character past the first match, so it finds only a repeated
    // message. The set and the synchronise both meet the full disk.
    EXPECT_EQ(run.error.find("cannot save", run.error.find("cannot save") + 1), std::string::npos)
        << "said once, not at every set: " << run.error;
    EXPECT_EQ(onDisk(), nlohmann::json::parse(R"({"Card1": 5})"));
    EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 1);
}

// Owned by another user after a run with sudo: not readable, so not ours to
// replace, even in a folder where this user may replace files.
TEST_F(Preferences, AnUnreadableFileIsNeverReplaced)
{
    writeFile(R"({"Card1": 5})");
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    // Permission bits do not stop root, so under root the child changes to another user instead of
    // the file losing its mode bits.
    if (geteuid() != 0)
        fs::permissions(file(), fs::perms::none);
    else
        fs::permissions(config, fs::perms::all); // the other user below may write in it
    const ChildRun run = inChild([] {
        // The group goes first, as a process that has given up root may no longer change it. Exit
        // code 2 keeps a failed switch apart from a failed check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        const int card = readInt("Card1");
        setInt("Card1", 6);
        return card == -1 && !CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication) ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.error.find("cannot use the preferences in " + file().string() + ": Permission denied"),
              std::string::npos)
        << run.error;
    // Without this an ordinary user could not read the file back for the comparison.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(onDisk(), nlohmann::json::parse(R"({"Card1": 5})"));
}

TEST_F(Preferences, ValuesComeBackAsTheKindTheyAre)
{
    // Card1 is text that looks like a number, and it has to stay text.
    writeFile(R"({"Card1": "0x01004000", "DDS": 1.5, "Fine Active": true, "Multiplier": [2], "Big": 99999999999})");
    EXPECT_EQ(readInt("Card1"), -1);
    CFPropertyListRef text = CFPreferencesCopyAppValue(CFSTR("Card1"), kCFPreferencesCurrentApplication);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CFGetTypeID(text), CFStringGetTypeID());
    CFRelease(text);

    CFPropertyListRef real = CFPreferencesCopyAppValue(CFSTR("DDS"), kCFPreferencesCurrentApplication);
    ASSERT_NE(real, nullptr);
    int truncated = 0;
    EXPECT_FALSE(CFNumberGetValue(static_cast<CFNumberRef>(real), kCFNumberIntType, &truncated));
    // The fraction is cut off, 1.5 to 1, and the false result tells the reader so.
    EXPECT_EQ(truncated, 1);
    CFRelease(real);

    // Kinds the store does not keep are missing.
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Fine Active"), kCFPreferencesCurrentApplication), nullptr);
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Multiplier"), kCFPreferencesCurrentApplication), nullptr);
    // Too large for an int: the reader is told.
    CFPropertyListRef big = CFPreferencesCopyAppValue(CFSTR("Big"), kCFPreferencesCurrentApplication);
    int clipped = 0;
    EXPECT_FALSE(CFNumberGetValue(static_cast<CFNumberRef>(big), kCFNumberIntType, &clipped));
    CFRelease(big);
}

TEST_F(Preferences, EachApplicationHasItsOwnFile)
{
    CFNumberRef one = [] {
        int v = 1;
        return CFNumberCreate(nullptr, kCFNumberIntType, &v);
    }();
    CFPreferencesSetAppValue(CFSTR("Card"), one, CFSTR("other/app"));
    CFRelease(one);
    // The slash becomes an underscore, as otherwise the name would point into a subfolder called
    // other.
    EXPECT_TRUE(fs::exists(config / "other_app.json"));
    EXPECT_EQ(readInt("Card"), -1);
}

TEST_F(Preferences, UnwritableFolderFailsTheSynchronise)
{
    fs::create_directories(root);
    std::ofstream(root / "plain-file") << "x";
    // A path that runs through a regular file cannot be created even by root, whereas a read-only
    // folder would not stop root.
    fs::path blocked = root / "plain-file" / "config";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    setInt("Card1", 1);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    // The value set stays readable in this run.
    EXPECT_EQ(readInt("Card1"), 1);
}

TEST_F(Preferences, WithoutAnyConfigFolderNothingIsStored)
{
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied because the pointer from getenv may not outlive the unsetenv.
    std::string saved = home ? home : "";
    unsetenv("HOME");
    setInt("Card1", 1);
    // With no place for a file the value is not even kept in memory, in contrast to the unwritable
    // folder above.
    EXPECT_EQ(readInt("Card1"), -1);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    // Later tests in this process share the environment. XDG_CONFIG_HOME needs no such care, since
    // each SetUp sets it again.
    if (home)
        setenv("HOME", saved.c_str(), 1);
}
