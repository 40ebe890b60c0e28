// Test entry for the widget tests: a QApplication on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The log file and every other application-data file go to the test folders.
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
