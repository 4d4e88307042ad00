/*
 * Plays a first and a second start of a program within one process: forwarding fails while nobody
 * listens on the socket path, then reaches the listener and runs its callback once.
 */
#include "carbon/ApplicationInstance.h"
#include "carbon/CarbonApplication.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

TEST(ApplicationInstance, ASecondStartReachesTheRunningOne)
{
    tw::CarbonApplication::instance();
    QString path = tw::ApplicationInstance::socketPathFor("instance-test");
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));

    tw::ApplicationInstance alone(path, [] {}, nullptr);
    EXPECT_FALSE(alone.forwardToRunning());

    QEventLoop loop;
    int reopened = 0;
    tw::ApplicationInstance running(path, [&] {
        ++reopened;
        loop.quit();
    }, nullptr);
    // Must come before second forwards, or there is nobody to reach.
    ASSERT_TRUE(running.listen());
    tw::ApplicationInstance second(path, [] {}, nullptr);
    EXPECT_TRUE(second.forwardToRunning());
    // Not a timing test: the guard only stops a broken build from hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Turns until the callback quits it.
    loop.exec();
    EXPECT_EQ(reopened, 1);
}
