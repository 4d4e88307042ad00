// The tvax-settings program itself against a tidewell-driverd of its own:
// it writes the cards' words at launch and stores them when SIGTERM ends it.
#include "ProgramTest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using nlohmann::json;

class Program : public ProgramTest {
protected:
    Program() : ProgramTest("tvax-settings-program") {}
    QProcess& settings = program;
};

TEST_F(Program, LaunchWritesTheWordsAndSigtermStoresThem)
{
    startDriver(R"([{"type":1,"name":"Stage"},{"type":3,"name":"Live"}])");

    settings.setProcessEnvironment(environment);
    settings.start(TW_SETTINGS_PROGRAM, {});
    json registers;
    ASSERT_TRUE(eventually([&] {
        registers = json::array();
        for (const json& entry : ctl({"log"}))
            if (entry["kind"] == "register")
                registers.push_back(entry);
        return registers.size() == 2;
    }));
    EXPECT_EQ(registers[0]["value"], 0x01004000);

    settings.terminate(); // SIGTERM: the program's shut-down runs
    ASSERT_TRUE(settings.waitForFinished(10000));
    EXPECT_EQ(settings.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(settings.exitCode(), 0);

    std::ifstream stored(folders->config() / "tvax-settings.json");
    const json preferences = json::parse(stored, nullptr, false);
    ASSERT_TRUE(preferences.is_object()) << preferences;
    EXPECT_EQ(preferences["Card1"], 0x01004000);
    EXPECT_EQ(preferences["Card2"], 0x01004000);
    EXPECT_EQ(preferences["DDS"], 0);
}

// Preferences that are not a file to read (here a FIFO) neither hold the
// program up nor get replaced: it runs on defaults, says so, and quits on
// SIGTERM with the FIFO still there.
TEST_F(Program, PreferencesThatAreNoFileHoldNothingUpAndStay)
{
    startDriver(R"([{"type":0}])");
    const std::filesystem::path preferences = folders->config() / "tvax-settings.json";
    ASSERT_EQ(mkfifo(preferences.c_str(), 0600), 0);

    settings.setProcessEnvironment(environment);
    settings.start(TW_SETTINGS_PROGRAM, {});
    ASSERT_TRUE(eventually([&] {
        for (const json& entry : ctl({"log"}))
            if (entry["kind"] == "register")
                return entry["value"] == 0x01004000; // the default word
        return false;
    }));
    settings.terminate();
    ASSERT_TRUE(settings.waitForFinished(10000));
    EXPECT_EQ(settings.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(settings.exitCode(), 0);
    EXPECT_EQ(std::filesystem::symlink_status(preferences).type(), std::filesystem::file_type::fifo);
    EXPECT_NE(settings.readAllStandardError().toStdString().find("cannot use the preferences in " +
                                                                  preferences.string()),
              std::string::npos);
}

// Qt's own options reach Qt: the command line's -platform wins over a
// platform in the environment that does not exist.
TEST_F(Program, QtOptionsOnTheCommandLineWork)
{
    startDriver(R"([{"type":0}])");

    QProcessEnvironment badPlatform = environment;
    badPlatform.insert("QT_QPA_PLATFORM", "no-such-platform");
    settings.setProcessEnvironment(badPlatform);
    settings.start(TW_SETTINGS_PROGRAM, {"-platform", "offscreen"});
    EXPECT_TRUE(eventually([&] {
        for (const json& entry : ctl({"log"}))
            if (entry["kind"] == "register")
                return true;
        return false;
    }));
    settings.terminate();
    ASSERT_TRUE(settings.waitForFinished(10000));
    EXPECT_EQ(settings.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(settings.exitCode(), 0) << settings.readAllStandardError().toStdString();
}

} // namespace
