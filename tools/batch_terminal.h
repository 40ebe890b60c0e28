#pragma once
// What lumora-batch shows on its terminal: its own lines only. The image
// engine and libvips write diagnostics to the process's standard streams;
// those go to a log file unless the user asks to see them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

#include "utils/terminal_text.h"

class BatchTerminal {
public:
    // Keeps the terminal's streams for this program's lines and, unless
    // verbose, points the process's standard output and error at the log
    // file (or nowhere, when it cannot be opened).
    BatchTerminal(bool verbose, const QString &logPath);
    ~BatchTerminal();
    BatchTerminal(const BatchTerminal &) = delete;
    BatchTerminal &operator=(const BatchTerminal &) = delete;

    FILE *out() const { return _out; }
    FILE *err() const { return _err; }
    bool errIsTerminal() const { return _errIsTerminal; }
    // True when the process's standard streams go to the log file, and not
    // (without one) to the terminal.
    bool logIsOpen() const { return _logIsOpen; }

    // "lumora-batch: <line>" on the terminal's error stream.
    void error(const QString &line) const;
    // The line as it is on the terminal's error stream.
    void line(const QString &line) const;

    // The log file of a run: in the application-data folder, the previous
    // one kept beside it once it grows past a few megabytes.
    static QString defaultLogPath();

private:
    FILE *_out = stdout;
    FILE *_err = stderr;
    bool _errIsTerminal = false;
    bool _logIsOpen = false;
};

// One line on the terminal, redrawn in place: done/total, rate, time left.
class ProgressLine {
public:
    ProgressLine(const BatchTerminal &terminal, int total);
    void show(int done);
    // Clears the line so that a photo's failure prints on a line of its own.
    void interrupt();
    void finish();
    double seconds() const { return _clock.elapsed() / 1000.0; }

private:
    FILE *_stream;
    int _total;
    bool _enabled;
    bool _shown = false;
    QElapsedTimer _clock;
};
