#pragma once
// A built program run as its user runs it, against a tidewell-driverd of its
// own: the user's folders, the driver on a socket in them, tidewell-ctl's
// answers, and waits for what the other processes do.
#include "UserFolders.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const char* program) : name(program) {}

    void SetUp() override
    {
        folders = std::make_unique<UserFolders>(name);
        // The driver serves only in a folder of the user's own, closed to others.
        socket = (folders->runtime() / "driver.sock").string();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TIDEWELL_DRIVER", QString::fromStdString(socket));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folders->config().string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folders->runtime().string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        for (QProcess* p : {&program, &driver})
            stop(*p);
        folders.reset();
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // The driver with the cards of cardsJson (a JSON list), once it answers.
    void startDriver(const std::string& cardsJson)
    {
        const std::string cards = (folders->root / "cards.json").string();
        std::ofstream(cards) << cardsJson;
        driver.setProcessEnvironment(environment);
        driver.start(TW_DRIVERD, {"--socket", QString::fromStdString(socket), "--cards", QString::fromStdString(cards)});
        ASSERT_TRUE(eventually([&] { return ctl({"cards"}).is_array(); }));
    }

    // tidewell-ctl's JSON answer; null while the driver does not answer.
    nlohmann::json ctl(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(TW_CTL, QStringList{"--socket", QString::fromStdString(socket)} + args);
        tool.waitForFinished();
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return nullptr;
        return nlohmann::json::parse(tool.readAllStandardOutput().toStdString(), nullptr, false);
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

    std::string name;
    std::unique_ptr<UserFolders> folders;
    std::string socket;
    QProcessEnvironment environment;
    QProcess driver, program;
};
