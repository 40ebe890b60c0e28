#pragma once
// Points the application-data folders at a test's own folder while it lives,
// with QStandardPaths' test mode (which keeps them under HOME/.qttest) or
// without it (XDG_DATA_HOME), so a test never reads or writes the user's.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class ScopedDataHome {
public:
    explicit ScopedDataHome(const QString &folder)
        : _home(qgetenv("HOME")), _hadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          _dataHome(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", folder.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/.local/share")).toLocal8Bit());
    }
    ~ScopedDataHome()
    {
        qputenv("HOME", _home);
        if (_hadDataHome)
            qputenv("XDG_DATA_HOME", _dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    ScopedDataHome(const ScopedDataHome &) = delete;
    ScopedDataHome &operator=(const ScopedDataHome &) = delete;

private:
    QByteArray _home;
    bool _hadDataHome;
    QByteArray _dataHome;
};
