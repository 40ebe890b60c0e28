#include "batch_terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kLogRotateBytes = qint64(4) << 20;

// The log, opened only when it is (or becomes) a regular file: a FIFO there
// would block the start for ever, and a link would send the lines anywhere.
int openLog(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kLogRotateBytes)
        ::rename(name.constData(), name + ".1");
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Writes to a regular file never wait; the flag only guarded the open.
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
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
    // Without a log file the diagnostics stay on the terminal's error
    // stream, and off its output, which carries the dry run's lines.
    int log = openLog(logPath);
    _logIsOpen = log >= 0;
    if (log < 0)
        log = ::dup(terminalErr);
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
    std::fprintf(_err, "lumora-batch: %s\n", terminalText(line).constData());
    std::fflush(_err);
}

void BatchTerminal::line(const QString &line) const
{
    std::fprintf(_err, "%s\n", terminalText(line).constData());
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
