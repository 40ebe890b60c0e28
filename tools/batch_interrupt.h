#pragma once
// SIGINT and SIGTERM for lumora-batch: the signal is only noted where it
// arrives (a byte into a pipe, all a handler may safely do) and handled on
// the event loop, where the run takes its temporary files away and says what
// it wrote before it ends.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class BatchInterrupt : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGINT and SIGTERM; a second signal after
    // the first ends the program at once, as without them.
    explicit BatchInterrupt(QObject *parent = nullptr);
    ~BatchInterrupt() override;

    // The exit status of a program ended by the signal: 128 + its number.
    static int exitStatus(int signal) { return 128 + signal; }
    // "SIGINT", "SIGTERM".
    static const char *signalName(int signal);

signals:
    // On the event loop, once per signal caught.
    void interrupted(int signal);

private:
    std::unique_ptr<QSocketNotifier> _notifier;
};
