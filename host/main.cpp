// lumora: the desktop program. Opens the main window, registers the platform
// services and starts the application module in it.

#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "host_arguments.h"
#include "lumora_app.h"
#include "main.h"
#include "main_window.h"
#include "utils/terminal_text.h"

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // Help and version need neither a window nor a display.
    const HostArguments early = parseHostArguments(argumentsOf(argc, argv));
    if (early.help) {
        std::fputs(qPrintable(hostHelpText()), stdout);
        return 0;
    }
    if (early.version) {
        std::printf("lumora %s\n", LUMORA_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    // Qt has taken its own options (-platform, -style, ...) out by now.
    const HostArguments arguments = parseHostArguments(QApplication::arguments().mid(1));
    if (!arguments.unknownOptions.isEmpty()) {
        std::fprintf(stderr, "lumora: unknown option %s\nTry 'lumora --help'.\n",
                     terminalText(arguments.unknownOptions.first()).constData());
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    // The settings (the interface language, the export choices) live under these names.
    if (QApplication::organizationName().isEmpty())
        QApplication::setOrganizationName(QStringLiteral("Lumora"));
    QApplication::setDesktopFileName(QStringLiteral("org.lumora.Lumora"));
    // The application module ends the process itself once the user confirms
    // closing; should the last window close some other way, quit.
    QApplication::setQuitOnLastWindowClosed(true);
    MainWindow window;
    const PlatformServices services = registerGeneratedPlugins(window);
    const std::unique_ptr<LumoraApp> app = startLumora(window.content(), services);
    // `lumora PATH...` and "Open with Lumora": the photos and folders named.
    const QStringList paths = arguments.paths;
    if (!paths.isEmpty())
        QTimer::singleShot(0, app.get(), [&app, paths] { app->openPhotos(paths); });
    return application.exec();
}
