#pragma once
// A built program on an X server of its own, driven with the X pointer and
// keyboard through xdotool as a user drives it.
#include "ProgramTest.h"

class XProgramTest : public ProgramTest {
protected:
    using ProgramTest::ProgramTest;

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

    QString display;
    QProcess x;
};
