// Test entry for the widget tests: a QApplication on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The log file and every other application-data file go to the test folders.
    QStandardPaths::setTestModeEnabled(true);
    // The settings (the interface language among them) too, in a folder of the run's own.
    // QSettings needs an organization; its domain names one without moving
    // the application-data folders.
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumora.test"));
    const QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    return RUN_ALL_TESTS();
}
