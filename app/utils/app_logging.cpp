#include "utils/app_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex sinkLock;
LogSink currentSink; // guarded by sinkLock

// The log file and its limits; guarded by sinkLock.
struct LogFile {
    QFile file;
    QString path; // empty: the process's standard error, never rotated
    LogLevel minimum = LogLevel::Warning;
    qint64 maxBytes = 0;
    int keep = 0;
};
std::unique_ptr<LogFile> logFile;

// Opens path for appending only when it is (or becomes) a regular file: a
// FIFO there would block the program's start for ever, and a symbolic link
// would send the lines wherever it points.
bool openRegularForAppend(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, O_APPEND); // the flag only guarded the open
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Moves path to path.1, path.1 to path.2, ...; the oldest goes. Called with
// the file closed.
void rotate(const QString &path, int keep)
{
    QFile::remove(path + QStringLiteral(".%1").arg(keep));
    for (int i = keep - 1; i >= 1; --i)
        QFile::rename(path + QStringLiteral(".%1").arg(i), path + QStringLiteral(".%1").arg(i + 1));
    if (keep > 0)
        QFile::rename(path, path + QStringLiteral(".1"));
    else
        QFile::remove(path);
}

void writeToFile(LogLevel level, const QString &line)
{
    if (!logFile || level < logFile->minimum)
        return;
    QFile &file = logFile->file;
    file.write(line.toUtf8() + '\n');
    file.flush();
    if (logFile->path.isEmpty() || file.size() <= logFile->maxBytes)
        return;
    const QString path = logFile->path;
    file.close();
    rotate(path, logFile->keep);
    if (!openRegularForAppend(file, path))
        logFile.reset();
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Fine:
        return QStringLiteral("FINE");
    case LogLevel::Config:
        return QStringLiteral("CONFIG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Severe:
        return QStringLiteral("SEVERE");
    }
    return QStringLiteral("ALL");
}

QString formatLogRecord(LogLevel level, const QDateTime &time, const QString &loggerName, const QString &message)
{
    return logLevelName(level) + QStringLiteral(": ") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QStringLiteral(": ") + loggerName + QStringLiteral(": ") + message;
}

void setupLogging(const QStringList &arguments)
{
    // Every level passes; the handlers decide where lines go.
    const QString path = defaultLogFilePath();
    if (path.isEmpty() || !attachLogFile(path, fileLogLevel(arguments)))
        attachStandardError(fileLogLevel(arguments));
}

LogLevel fileLogLevel(const QStringList &arguments)
{
    const QString requested = qEnvironmentVariable("LUMORA_LOG").trimmed().toLower();
    if (requested == QStringLiteral("fine") || requested == QStringLiteral("verbose") ||
        arguments.contains(QStringLiteral("--verbose")))
        return LogLevel::Fine;
    return LogLevel::Warning;
}

QString defaultLogFilePath()
{
    // The application's own data folder without the organization's level, so
    // naming the organization (for the settings) does not move the log.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString program = QCoreApplication::applicationName();
    return data.isEmpty() || program.isEmpty() ? QString() : data + u'/' + program + QStringLiteral("/lumora.log");
}

bool attachLogFile(const QString &path, LogLevel minimum, qint64 maxBytes, int keep)
{
    auto opened = std::make_unique<LogFile>();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!openRegularForAppend(opened->file, path))
        return false;
    opened->path = path;
    opened->minimum = minimum;
    opened->maxBytes = std::max<qint64>(1, maxBytes);
    opened->keep = std::max(0, keep);
    QMutexLocker lock(&sinkLock);
    logFile = std::move(opened);
    return true;
}

void attachStandardError(LogLevel minimum)
{
    auto opened = std::make_unique<LogFile>();
    if (!opened->file.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::DontCloseHandle))
        return;
    opened->minimum = minimum;
    QMutexLocker lock(&sinkLock);
    logFile = std::move(opened);
}

void detachLogFile()
{
    QMutexLocker lock(&sinkLock);
    logFile.reset();
}

QString attachedLogFile()
{
    QMutexLocker lock(&sinkLock);
    return logFile ? logFile->path : QString();
}

LogSink setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkLock);
    std::swap(currentSink, sink);
    return sink;
}

void Logger::log(LogLevel level, const QString &message) const
{
    QMutexLocker lock(&sinkLock);
    const bool toFile = logFile && level >= logFile->minimum;
    if (!currentSink && !toFile)
        return;
    const QString line = formatLogRecord(level, QDateTime::currentDateTime(), _name, message);
    if (toFile)
        writeToFile(level, line);
    if (currentSink)
        currentSink(line);
}
