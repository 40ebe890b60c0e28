// The log file of the desktop program: its level, where it lives, and its
// rotation at a bounded size.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened reads as empty text, so a missing log fails the checks for expected
// lines instead of stopping the test.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AppLoggingTest, ProgramWritesItsLogNowhereIsMendedByAFileOfWarningsByDefault)
{
    // Test mode moves the standard paths away from the user's own data, so the real log is not
    // touched.
    QStandardPaths::setTestModeEnabled(true);
    setupLogging({});
    const QString path = attachedLogFile();
    EXPECT_EQ(path, defaultLogFilePath());
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    const Logger logger(u"AppLoggingTest"_s);
    // The time stamp tells this run's lines from those an earlier run may have left in the same
    // file.
    const QString marker = u"marker %1"_s.arg(QDateTime::currentMSecsSinceEpoch());
    logger.fine(u"fine "_s + marker);
    logger.warning(u"warning "_s + marker);
    // Read while the log is still attached, so a line must have reached the file by the time the
    // logging call returns.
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
    // The value is matched without regard to case, and an empty variable counts like an unset one:
    // both leave the level at Warning unless --verbose is given.
    const Case cases[] = {
        {nullptr, {}, LogLevel::Warning},       {nullptr, {u"lumora"_s, u"--verbose"_s}, LogLevel::Fine},
        {"fine", {}, LogLevel::Fine},           {"FINE", {}, LogLevel::Fine},
        {"verbose", {}, LogLevel::Fine},        {"warning", {}, LogLevel::Warning},
        {"", {u"lumora"_s}, LogLevel::Warning},
    };
    // The variable belongs to the whole process, so it is put back for the tests that follow. A
    // null array means it was unset, which differs from set but empty.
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
    // At most 300 bytes before rotation and two old files. The "logs" folder does not exist yet,
    // so attaching has to create it.
    ASSERT_TRUE(attachLogFile(path, LogLevel::Fine, 300, 2));
    const Logger logger(u"Rotation"_s);
    // Each text is 41 characters, so 100 lines make at least 4100 bytes, far more than three files
    // of about 300 can hold: rotation must happen repeatedly and the oldest lines must go.
    for (int i = 0; i < 100; ++i)
        logger.fine(u"line %1 with some words to fill the file"_s.arg(i, 3, 10, QChar(u'0')));
    detachLogFile();
    const QStringList files = QDir(dir.filePath(u"logs"_s)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{u"lumora.log"_s, u"lumora.log.1"_s, u"lumora.log.2"_s}));
    // The 120 bytes on top allow for a line that carries a file past its limit, so up to 420 bytes
    // pass.
    for (const QString &name : files)
        EXPECT_LE(QFile(dir.filePath(u"logs/"_s + name)).size(), 300 + 120) << name.toStdString();
    // The last line may sit in the first old file if the log was rotated right after it was
    // written.
    EXPECT_TRUE(readAll(path).contains(u"line 099"_s) || readAll(path + u".1"_s).contains(u"line 099"_s))
        << "the newest lines are kept";

    // A path that cannot be opened: refused, nothing attached.
    EXPECT_FALSE(attachLogFile(dir.filePath(u"logs"_s), LogLevel::Fine));
    EXPECT_TRUE(attachedLogFile().isEmpty());
}

// A FIFO at the log's path would block the start for ever; a symbolic link
// would have the lines appended wherever it points. Only a regular file is
// taken as the log; otherwise the lines go to standard error.
TEST(AppLoggingTest, TheLogIsOpenedOnlyAsARegularFile)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(u"victim.txt"_s);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    file.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"fifo"_s)).constData(), 0600), 0);
    // Each make function puts its obstacle at the log's path before attaching is tried.
    // QFile::link takes the target first and the link's name second.
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"FIFO", [&](const QString &log) { ::mkfifo(QFile::encodeName(log).constData(), 0600); }},
        {"link to a file", [&](const QString &log) { QFile::link(victim, log); }},
        {"link to a FIFO", [&](const QString &log) { QFile::link(dir.filePath(u"fifo"_s), log); }},
        {"dangling link", [&](const QString &log) { QFile::link(dir.filePath(u"nowhere"_s), log); }},
    };
    const Logger logger(u"AppLoggingTest"_s);
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromUtf8(test.name) + u".log"_s);
        test.make(path);
        EXPECT_FALSE(attachLogFile(path, LogLevel::Fine));
        EXPECT_TRUE(attachedLogFile().isEmpty());
        // Logged after the refusal: were the link followed all the same, this line would end up in
        // the victim file and break the comparison after the loop.
        logger.warning(u"not for the victim"_s);
    }
    EXPECT_EQ(readAll(victim), u"notes"_s);
    // Opening the dangling link for writing could have created its target, so the target must
    // still be absent.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"nowhere"_s)));

    // The program's own start: its log path is a FIFO, so it logs to standard error.
    QStandardPaths::setTestModeEnabled(true);
    const QString logPath = defaultLogFilePath();
    QDir().mkpath(QFileInfo(logPath).path());
    // An earlier test or run may have left a regular log here, and mkfifo fails when the path
    // already exists.
    QFile::remove(logPath);
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath).constData(), 0600), 0);
    setupLogging({});
    EXPECT_TRUE(attachedLogFile().isEmpty());
    // With no log attached the call must still return, neither blocking on the FIFO nor failing.
    logger.warning(u"on standard error"_s);
    detachLogFile();
    // Removes the FIFO, which would otherwise keep later tests and runs from opening their log at
    // this path.
    QFile::remove(logPath);
}

} // namespace
