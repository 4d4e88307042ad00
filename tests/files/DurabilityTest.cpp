// A file written through the File Manager is replaced whole when it is
// closed: a crash or a failed write leaves the old file as it was.
#include "FilesTestSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// Opens the path anew on each call, so it shows what is on disk at that moment, whatever an open
// File Manager reference still holds back. A file that can't be opened reads as an empty string.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before a test compares them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Starts each test with a Preferences folder that holds one file, "mix", with the 12 bytes "old
// contents".
class Durability : public PreferencesFolder {
protected:
    void SetUp() override
    {
        PreferencesFolder::SetUp();
        // Finding the folder also creates it. The stream below can't make a missing directory and
        // would fail without a word.
        folder = preferencesFolder();
        std::ofstream(config + "/mix") << "old contents";
    }
    SInt16 openForWriting(const char* name = "mix")
    {
        SInt16 ref = 0;
        // An EXPECT, since the ASSERT macros return without a value and can't stand in a function
        // that returns one. After a failed open the test goes on with whatever ref holds.
        EXPECT_EQ(HOpenDF(kOnSystemDisk, folder, Pascal(name).bytes, fsWrPerm, &ref), noErr);
        return ref;
    }
    static OSErr write(SInt16 ref, const std::string& bytes)
    {
        // FSWrite takes the count by address. The copy ends here, so callers learn the error code
        // but not how many bytes were taken.
        SInt32 count = SInt32(bytes.size());
        return FSWrite(ref, &count, bytes.data());
    }
    SInt32 folder = 0;
};

// Lowers the largest file this process may write, so that writes fail as
// on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write returns an error instead.
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit drops. The hard limit stays, so an unprivileged process can raise
        // the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so the default action is never in force
        // while the low limit still holds.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST_F(Durability, WritesReachTheFileWhenItIsClosed)
{
    SInt16 ref = openForWriting();
    ASSERT_EQ(write(ref, "NEW"), noErr);
    // Read while ref is still open: the three bytes were accepted but are not yet visible under
    // the file's name.
    EXPECT_EQ(contents(config + "/mix"), "old contents") << "a crash now leaves the old file";
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_EQ(contents(config + "/mix"), "NEW contents") << "bytes beyond the last written keep theirs";
    EXPECT_EQ(entries(config), std::vector<std::string>{"mix"}) << "no copy left beside it";
}

TEST_F(Durability, AProcessKilledBeforeClosingLeavesTheOldFile)
{
    // The child inherits a copy of the fixture, so the folder number and the prepared file are
    // valid there too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SInt16 ref = 0;
        HOpenDF(kOnSystemDisk, folder, Pascal("mix").bytes, fsWrPerm, &ref);
        // Had these 8 bytes reached the file, it would read "TORNTORNents".
        SInt32 count = 8;
        FSWrite(ref, &count, "TORNTORN");
        // SIGKILL can't be caught: no destructor, exit handler or FSClose runs in the child, and
        // it never returns into the test runner.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the child died by a signal and did not leave by a normal exit, which could
    // have closed the file.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(contents(config + "/mix"), "old contents");
}

TEST_F(Durability, AWriteThatFailsHalfWayLeavesTheOldFile)
{
    SInt16 ref = openForWriting();
    {
        // The first 2000 bytes fit below 4096; the next 17664 would bring the file to 19664. The
        // inner block lifts the limit before FSClose, so the error at closing is the remembered
        // failure and not a new one.
        FileSizeLimit limit(4096);
        EXPECT_EQ(write(ref, std::string(2000, 'a')), noErr);
        EXPECT_EQ(write(ref, std::string(17664, 'b')), dskFulErr);
        EXPECT_EQ(write(ref, "c"), dskFulErr) << "a file that failed takes no more";
    }
    EXPECT_EQ(FSClose(ref), dskFulErr);
    EXPECT_EQ(contents(config + "/mix"), "old contents");
    EXPECT_EQ(entries(config), std::vector<std::string>{"mix"});
}

TEST_F(Durability, TheReplacedFileKeepsItsModeAndLinks)
{
    chmod((config + "/mix").c_str(), 0640);
    std::filesystem::create_symlink(config + "/mix", config + "/link");
    // Opens through the link, so the replacement has to land on the file it points to. Replacing
    // the name "link" itself would turn it into a plain file and leave "mix" old.
    SInt16 ref = openForWriting("link");
    ASSERT_EQ(write(ref, "via link"), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_TRUE(std::filesystem::is_symlink(config + "/link"));
    EXPECT_EQ(contents(config + "/mix"), "via linkents");
    struct stat info {};
    ASSERT_EQ(stat((config + "/mix").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Durability, AReadOnlyFileIsNotWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes any file";
    chmod((config + "/mix").c_str(), 0444);
    SInt16 ref = 0;
    EXPECT_EQ(HOpenDF(kOnSystemDisk, folder, Pascal("mix").bytes, fsWrPerm, &ref), permErr);
    // fsCurPerm takes the access the file allows, here reading, where fsWrPerm was refused
    // outright. The write below therefore fails on the open reference, and the read still works.
    ASSERT_EQ(HOpenDF(kOnSystemDisk, folder, Pascal("mix").bytes, fsCurPerm, &ref), noErr) << "read access only";
    SInt32 count = 1;
    EXPECT_EQ(FSWrite(ref, &count, "x"), permErr);
    char bytes[3];
    count = 3;
    EXPECT_EQ(FSRead(ref, &count, bytes), noErr);
    EXPECT_EQ(FSClose(ref), noErr);
    EXPECT_EQ(contents(config + "/mix"), "old contents");
}

TEST_F(Durability, ReadAndWriteShareOnePosition)
{
    SInt16 ref = 0;
    ASSERT_EQ(HOpenDF(kOnSystemDisk, folder, Pascal("mix").bytes, fsRdWrPerm, &ref), noErr);
    char bytes[4] = {};
    SInt32 count = 4;
    // Reading 4 bytes moves the shared position to 4, so "NEW!" replaces "cont" and the final
    // "ents" stays.
    ASSERT_EQ(FSRead(ref, &count, bytes), noErr);
    EXPECT_EQ(std::string(bytes, 4), "old ");
    ASSERT_EQ(write(ref, "NEW!"), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_EQ(contents(config + "/mix"), "old NEW!ents");
}
