// The log file of the desktop program: its level, where it lives, and its
// rotation at a bounded size.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AppLoggingTest, ProgramWritesItsLogNowhereIsMendedByAFileOfWarningsByDefault)
{
    QStandardPaths::setTestModeEnabled(true);
    setupLogging({});
    const QString path = attachedLogFile();
    EXPECT_EQ(path, defaultLogFilePath());
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    const Logger logger(u"AppLoggingTest"_s);
    const QString marker = u"marker %1"_s.arg(QDateTime::currentMSecsSinceEpoch());
    logger.fine(u"fine "_s + marker);
    logger.warning(u"warning "_s + marker);
    const QString written = readAll(path);
    EXPECT_TRUE(written.contains(u"WARNING: "_s) && written.contains(u"warning "_s + marker));
    EXPECT_FALSE(written.contains(u"fine "_s + marker)) << "fine lines only on request";
    detachLogFile();
    EXPECT_TRUE(attachedLogFile().isEmpty());
}

TEST(AppLoggingTest, FineLevelOnRequestByEnvironmentOrVerbose)
{
    struct Case {
        const char *environment; // null: unset
        QStringList arguments;
        LogLevel level;
    };
    const Case cases[] = {
        {nullptr, {}, LogLevel::Warning},       {nullptr, {u"lumora"_s, u"--verbose"_s}, LogLevel::Fine},
        {"fine", {}, LogLevel::Fine},           {"FINE", {}, LogLevel::Fine},
        {"verbose", {}, LogLevel::Fine},        {"warning", {}, LogLevel::Warning},
        {"", {u"lumora"_s}, LogLevel::Warning},
    };
    const QByteArray previous = qgetenv("LUMORA_LOG");
    for (const Case &c : cases) {
        if (c.environment)
            qputenv("LUMORA_LOG", c.environment);
        else
            qunsetenv("LUMORA_LOG");
        EXPECT_EQ(fileLogLevel(c.arguments), c.level) << (c.environment ? c.environment : "<unset>");
    }
    if (previous.isNull())
        qunsetenv("LUMORA_LOG");
    else
        qputenv("LUMORA_LOG", previous);
}

TEST(AppLoggingTest, TheLogFileRotatesAtItsLimitAndKeepsAFewOldFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"logs/lumora.log"_s);
    ASSERT_TRUE(attachLogFile(path, LogLevel::Fine, 300, 2));
    const Logger logger(u"Rotation"_s);
    for (int i = 0; i < 100; ++i)
        logger.fine(u"line %1 with some words to fill the file"_s.arg(i, 3, 10, QChar(u'0')));
    detachLogFile();
    const QStringList files = QDir(dir.filePath(u"logs"_s)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{u"lumora.log"_s, u"lumora.log.1"_s, u"lumora.log.2"_s}));
    for (const QString &name : files)
        EXPECT_LE(QFile(dir.filePath(u"logs/"_s + name)).size(), 300 + 120) << name.toStdString();
    EXPECT_TRUE(readAll(path).contains(u"line 099"_s) || readAll(path + u".1"_s).contains(u"line 099"_s))
        << "the newest lines are kept";

    // A path that cannot be opened: refused, nothing attached.
    EXPECT_FALSE(attachLogFile(dir.filePath(u"logs"_s), LogLevel::Fine));
    EXPECT_TRUE(attachedLogFile().isEmpty());
}

} // namespace
