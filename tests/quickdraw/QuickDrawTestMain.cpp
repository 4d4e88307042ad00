// Text needs a GUI application; pictures come from a folder of this process.
#include "PictureFixtures.h"
#include "tests/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RuntimeFolder runtime;
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    PictureFolder folder;
    return RUN_ALL_TESTS();
}
