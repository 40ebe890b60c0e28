#include "batch_terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kLogRotateBytes = qint64(4) << 20;

int openLog(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return -1;
    if (QFileInfo(path).size() > kLogRotateBytes) {
        QFile::remove(path + u".1"_s);
        QFile::rename(path, path + u".1"_s);
    }
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

} // namespace

QString BatchTerminal::defaultLogPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + u"/lumora-batch.log"_s;
}

BatchTerminal::BatchTerminal(bool verbose, const QString &logPath)
{
    _errIsTerminal = ::isatty(STDERR_FILENO);
    if (verbose)
        return;
    const int terminalOut = ::dup(STDOUT_FILENO);
    const int terminalErr = ::dup(STDERR_FILENO);
    FILE *out = terminalOut >= 0 ? ::fdopen(terminalOut, "w") : nullptr;
    FILE *err = terminalErr >= 0 ? ::fdopen(terminalErr, "w") : nullptr;
    if (!out || !err) {
        // Without copies of the terminal's streams everything stays on them.
        for (const int copy : {terminalOut, terminalErr})
            if (copy >= 0)
                ::close(copy);
        return;
    }
    int log = openLog(logPath);
    if (log < 0)
        log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);
    std::setvbuf(out, nullptr, _IOLBF, 0);
    std::setvbuf(err, nullptr, _IONBF, 0);
    _out = out;
    _err = err;
}

BatchTerminal::~BatchTerminal()
{
    std::fflush(_out);
    std::fflush(_err);
}

void BatchTerminal::error(const QString &line) const
{
    std::fprintf(_err, "lumora-batch: %s\n", qPrintable(line));
    std::fflush(_err);
}

ProgressLine::ProgressLine(const BatchTerminal &terminal, int total)
    : _stream(terminal.err()), _total(total), _enabled(terminal.errIsTerminal())
{
    _clock.start();
}

void ProgressLine::show(int done)
{
    if (!_enabled)
        return;
    const double seconds = _clock.elapsed() / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0;
    const int barWidth = 30;
    const int filled = _total > 0 ? done * barWidth / _total : barWidth;
    const QString bar = QString(filled, u'#') + QString(barWidth - filled, u'.');
    const QString left = rate > 0 ? u"%1 s left"_s.arg((_total - done) / rate, 0, 'f', 0) : u"-"_s;
    std::fprintf(_stream, "\r[%s] %d/%d  %.2f photos/s  %s   ", qPrintable(bar), done, _total, rate, qPrintable(left));
    std::fflush(_stream);
    _shown = true;
}

void ProgressLine::interrupt()
{
    if (_shown)
        std::fprintf(_stream, "\r\033[K");
    _shown = false;
}

void ProgressLine::finish()
{
    if (_shown)
        std::fprintf(_stream, "\n");
    _shown = false;
}
