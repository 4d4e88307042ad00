// The tvax-mixer program itself, on an X server of its own, against a
// tidewell-driverd of its own: it shows its window, and SIGTERM or a removed
// card end it.
#include "ProgramTest.h"

#include <filesystem>

namespace {

class Program : public ProgramTest {
protected:
    Program() : ProgramTest("tvax-mixer-program") {}

    void SetUp() override
    {
        ProgramTest::SetUp();
        startX();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        stop(x);
    }

    // An X server on a display it finds free itself.
    void startX()
    {
        x.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        ASSERT_TRUE(x.waitForStarted(5000));
        ASSERT_TRUE(eventually([&] { return x.canReadLine(); })) << "Xvfb did not start";
        display = ":" + QString::fromUtf8(x.readLine()).trimmed();
    }

    // xdotool on the test's display; true when it succeeded.
    bool xdotool(const QStringList& args, QString* out = nullptr)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", args);
        tool.waitForFinished();
        if (out)
            *out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    void startMixer()
    {
        program.setProcessEnvironment(environment);
        program.start(TW_MIXER_PROGRAM, {});
    }

    QString display;
    QProcess x;
};

TEST_F(Program, ShowsItsWindowAndSigtermEndsIt)
{
    startDriver(R"([{"type":2,"name":"Rack"}])");
    startMixer();
    QString names;
    ASSERT_TRUE(eventually([&] {
        return xdotool({"search", "--onlyvisible", "--name", "TVAX Mixer", "getwindowname", "%@"}, &names);
    })) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(names.contains("TVAX Mixer (Rack)")) << names.toStdString();

    program.terminate(); // SIGTERM: the program's shut-down runs
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST_F(Program, WithoutACardItEndsAtOnce)
{
    startDriver("[]");
    startMixer();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(folders->config() / "Tidewell DSP"));
}

TEST_F(Program, ARemovedCardEndsIt)
{
    startDriver(R"([{"type":0,"name":"Studio"},{"type":4,"name":"Desk"}])");
    startMixer();
    ASSERT_TRUE(eventually([&] { return xdotool({"search", "--onlyvisible", "--name", "TVAX Mixer"}); }));
    ctl({"remove-card", "1"});
    ASSERT_TRUE(program.waitForFinished(3000)) << "a removed card ends the mixer within a second";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
