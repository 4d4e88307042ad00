#include "carbon/CarbonApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <fstream>
#include <iterator>
#include <string>

// What the process was started with, read apart from the layer's own capture.
static QStringList startedWith()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QStringList words;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        words << QString::fromStdString(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return words;
}

TEST(CommandLine, QtTakesTheProcesssArgumentsUnderTheProgramsName)
{
    tw::CarbonApplication::instance();
    QStringList expected = startedWith();
    ASSERT_GE(expected.size(), 2) << "ctest starts each test with its filter";
    // The program's name, not the executable's file name (carbon_tests).
    expected[0] = "carbon-tests";
    EXPECT_EQ(QCoreApplication::arguments(), expected);
    EXPECT_EQ(QCoreApplication::applicationName(), "carbon-tests");
}
