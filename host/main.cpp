// lumora: the desktop program. Opens the main window, registers the platform
// services and starts the application module in it.

#include <QApplication>
#include <QTimer>

#include "lumora_app.h"
#include "main.h"
#include "main_window.h"

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setDesktopFileName(QStringLiteral("org.lumora.Lumora"));
    // The application module ends the process itself once the user confirms
    // closing; should the last window close some other way, quit.
    QApplication::setQuitOnLastWindowClosed(true);
    MainWindow window;
    const PlatformServices services = registerGeneratedPlugins(window);
    const std::unique_ptr<LumoraApp> app = startLumora(window.content(), services);
    // `lumora PATH...` and "Open with Lumora": the photos and folders named.
    const QStringList paths = QApplication::arguments().mid(1);
    if (!paths.isEmpty())
        QTimer::singleShot(0, app.get(), [&app, paths] { app->openPhotos(paths); });
    return application.exec();
}
