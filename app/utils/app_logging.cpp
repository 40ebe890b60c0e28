#include "utils/app_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <memory>

namespace {

QMutex sinkLock;
LogSink currentSink; // guarded by sinkLock

// The log file and its limits; guarded by sinkLock.
struct LogFile {
    QFile file;
    LogLevel minimum = LogLevel::Warning;
    qint64 maxBytes = 0;
    int keep = 0;
};
std::unique_ptr<LogFile> logFile;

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
    if (file.size() <= logFile->maxBytes)
        return;
    const QString path = file.fileName();
    file.close();
    rotate(path, logFile->keep);
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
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
    if (!path.isEmpty())
        attachLogFile(path, fileLogLevel(arguments));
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
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/lumora.log");
}

bool attachLogFile(const QString &path, LogLevel minimum, qint64 maxBytes, int keep)
{
    auto opened = std::make_unique<LogFile>();
    QDir().mkpath(QFileInfo(path).absolutePath());
    opened->file.setFileName(path);
    if (!opened->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    opened->minimum = minimum;
    opened->maxBytes = std::max<qint64>(1, maxBytes);
    opened->keep = std::max(0, keep);
    QMutexLocker lock(&sinkLock);
    logFile = std::move(opened);
    return true;
}

void detachLogFile()
{
    QMutexLocker lock(&sinkLock);
    logFile.reset();
}

QString attachedLogFile()
{
    QMutexLocker lock(&sinkLock);
    return logFile ? logFile->file.fileName() : QString();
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
