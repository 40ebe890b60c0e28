#pragma once
// The desktop program's command line: options are options, the rest are
// photos and folders to open.

#include <QString>
#include <QStringList>

struct HostArguments {
    bool help = false;    // --help, -h: print the usage and exit
    bool version = false; // --version, -v: print the version and exit
    bool verbose = false; // --verbose: every log level into the log file
    QStringList paths;    // photos and folders to open
    QStringList unknownOptions;
};

// arguments without the program's name. "--" ends the options: what follows
// is a path even when it begins with "-".
HostArguments parseHostArguments(const QStringList &arguments);

// What `lumora --help` prints.
QString hostHelpText();
