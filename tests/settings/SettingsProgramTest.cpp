// The tvax-settings program itself against a tidewell-driverd of its own:
// it writes the cards' words at launch and stores them when SIGTERM ends it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tvax-settings-program-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        for (const char* sub : {"config", "runtime"})
            fs::create_directories(folder / sub);
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        socket = (folder / "driver.sock").string();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TIDEWELL_DRIVER", QString::fromStdString(socket));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        for (QProcess* p : {&settings, &driver})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        fs::remove_all(folder);
    }

    // tidewell-ctl's JSON answer; null while the driver does not answer.
    json ctl(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(TW_CTL, QStringList{"--socket", QString::fromStdString(socket)} + args);
        tool.waitForFinished();
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return nullptr;
        return json::parse(tool.readAllStandardOutput().toStdString(), nullptr, false);
    }

    // Waits, at most ten seconds, for what the other processes do.
    template <typename Condition>
    bool eventually(Condition condition)
    {
        for (int i = 0; i < 500; ++i) {
            if (condition())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    fs::path folder;
    std::string socket;
    QProcessEnvironment environment;
    QProcess driver, settings;
};

TEST_F(Program, LaunchWritesTheWordsAndSigtermStoresThem)
{
    const fs::path cards = folder / "cards.json";
    std::ofstream(cards) << R"([{"type":1,"name":"Stage"},{"type":3,"name":"Live"}])";
    driver.setProcessEnvironment(environment);
    driver.start(TW_DRIVERD, {"--socket", QString::fromStdString(socket), "--cards", QString::fromStdString(cards)});
    ASSERT_TRUE(eventually([&] { return ctl({"cards"}).is_array(); }));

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

    std::ifstream stored(folder / "config" / "tvax-settings.json");
    const json preferences = json::parse(stored, nullptr, false);
    ASSERT_TRUE(preferences.is_object()) << preferences;
    EXPECT_EQ(preferences["Card1"], 0x01004000);
    EXPECT_EQ(preferences["Card2"], 0x01004000);
    EXPECT_EQ(preferences["DDS"], 0);
}

// Qt's own options reach Qt: the command line's -platform wins over a
// platform in the environment that does not exist.
TEST_F(Program, QtOptionsOnTheCommandLineWork)
{
    driver.setProcessEnvironment(environment);
    driver.start(TW_DRIVERD, {"--socket", QString::fromStdString(socket)});
    ASSERT_TRUE(eventually([&] { return ctl({"cards"}).is_array(); }));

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
