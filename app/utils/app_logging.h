#pragma once
// Named loggers with the levels the application uses, and one root handler
// that formats every record as "LEVEL: time: name: message".
// The desktop program writes warnings and above (every level on request)
// into a bounded, rotated log file; a test can also attach a sink.

#include <QDateTime>
#include <QString>

#include <functional>

enum class LogLevel { Fine = 500, Config = 700, Info = 800, Warning = 900, Severe = 1000 };

QString logLevelName(LogLevel level);

// The root handler's line for one record.
QString formatLogRecord(LogLevel level, const QDateTime &time, const QString &loggerName, const QString &message);

using LogSink = std::function<void(const QString &line)>;

// Sets the root level to ALL and attaches the log file at defaultLogFilePath()
// at fileLogLevel(arguments), or standard error when that cannot be a log
// file. Other lines go nowhere until a sink is attached.
void setupLogging(const QStringList &arguments = {});
// Attaches sink (or none); returns the previous one. Thread-safe.
LogSink setLogSink(LogSink sink);

// The level from which records reach the log file: Warning, or Fine when the
// environment variable LUMORA_LOG is "fine" (or "verbose") or the program was
// started with --verbose.
LogLevel fileLogLevel(const QStringList &arguments);
// Where the desktop program keeps its log: lumora.log in the platform's
// application-data folder (QStandardPaths::AppDataLocation as it is without
// an organization name: ~/.local/share/Lumora on Linux).
QString defaultLogFilePath();
// Appends records at `minimum` and above to path (its folder is made). When
// the file has grown past maxBytes it becomes path.1 (path.1 becomes path.2,
// and so on; `keep` old files stay). False when the file cannot be opened;
// nothing is written then. Only a regular file is opened: a FIFO, a device or
// a symbolic link at path is refused (and never waited on). Replaces any file
// attached before. Thread-safe.
bool attachLogFile(const QString &path, LogLevel minimum, qint64 maxBytes = 1024 * 1024, int keep = 3);
// Records at `minimum` and above go to the process's standard error instead.
void attachStandardError(LogLevel minimum);
void detachLogFile();
// The attached log file; empty when there is none.
QString attachedLogFile();

// The records of one class or unit, under its name. Each unit names its
// logger once, as a constant at unit scope, and logs through it:
//     namespace {
//     const Logger logger{u"PhotoEditor"_s};
//     }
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
