/*
 * Sorts the command line into flags, paths and unknown options in one pass, and holds the usage
 * text. Unknown options are collected rather than refused here, because the program also parses
 * once before Qt has taken out its own options and then looks only at help and version.
 */
#include "host_arguments.h"

using namespace Qt::Literals::StringLiterals;

HostArguments parseHostArguments(const QStringList &arguments)
{
    HostArguments parsed;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // Only the first "--" is consumed: "-- -h --" yields the paths "-h" and "--". A lone "-"
        // is a path too.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-"_s)
            parsed.paths.append(argument);
        else if (argument == u"--"_s)
            optionsEnded = true;
        else if (argument == u"--help"_s || argument == u"-h"_s)
            parsed.help = true;
        else if (argument == u"--version"_s || argument == u"-v"_s)
            parsed.version = true;
        else if (argument == u"--verbose"_s)
            parsed.verbose = true;
        else
            parsed.unknownOptions.append(argument);
    }
    return parsed;
}

QString hostHelpText()
{
    return uR"(Usage: lumora [options] [PATH...]
Puts photos into frames with their camera's logo and data.
PATH is a photo (JPEG or HEIF) or a folder whose photos are opened.

Options:
  -h, --help     Show this help and exit.
  -v, --version  Show the version and exit.
  --verbose      Write every detail into the log file, not only warnings.
  --             Every argument after it is a PATH.
)"_s;
}
