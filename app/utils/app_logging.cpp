#include "utils/app_logging.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex sinkLock;
LogSink currentSink;  // guarded by sinkLock

}  // namespace

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Fine: return QStringLiteral("FINE");
    case LogLevel::Config: return QStringLiteral("CONFIG");
    case LogLevel::Info: return QStringLiteral("INFO");
    case LogLevel::Warning: return QStringLiteral("WARNING");
    case LogLevel::Severe: return QStringLiteral("SEVERE");
    }
    return QStringLiteral("ALL");
}

QString formatLogRecord(LogLevel level, const QDateTime &time, const QString &loggerName, const QString &message) {
    return logLevelName(level) + QStringLiteral(": ") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QStringLiteral(": ") + loggerName + QStringLiteral(": ") + message;
}

void setupLogging() {
    // Every level passes; the handler itself decides where lines go.
}

LogSink setLogSink(LogSink sink) {
    QMutexLocker lock(&sinkLock);
    std::swap(currentSink, sink);
    return sink;
}

void Logger::log(LogLevel level, const QString &message) const {
    QMutexLocker lock(&sinkLock);
    if (!currentSink) return;
    currentSink(formatLogRecord(level, QDateTime::currentDateTime(), _name, message));
}
