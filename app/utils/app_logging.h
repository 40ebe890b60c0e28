#pragma once
// Named loggers with the levels the application uses, and one root handler
// that formats every record as "LEVEL: time: name: message".
// The delivered application sends the formatted lines nowhere; a developer
// build or a test can attach a sink.

#include <QDateTime>
#include <QString>

#include <functional>

enum class LogLevel { Fine = 500, Config = 700, Info = 800, Warning = 900, Severe = 1000 };

QString logLevelName(LogLevel level);

// The root handler's line for one record.
QString formatLogRecord(LogLevel level, const QDateTime &time, const QString &loggerName, const QString &message);

using LogSink = std::function<void(const QString &line)>;

// Sets the root level to ALL and attaches the root handler. Lines go nowhere
// until a sink is attached.
void setupLogging();
// Attaches sink (or none); returns the previous one. Thread-safe.
LogSink setLogSink(LogSink sink);

class Logger {
public:
    explicit Logger(QString name) : _name(std::move(name)) {}

    const QString &name() const { return _name; }
    void log(LogLevel level, const QString &message) const;
    void fine(const QString &message) const { log(LogLevel::Fine, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void warning(const QString &message) const { log(LogLevel::Warning, message); }
    void severe(const QString &message) const { log(LogLevel::Severe, message); }

private:
    QString _name;
};
