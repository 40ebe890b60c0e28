/*
 * Starts the program in a fixed order: logging first, so that later steps can report, then the
 * logo store, the close handling and the shell.
 */
#include "main.h"

#include <QCoreApplication>
#include <QTimer>

#include "lumora_app.h"
#include "model/camera_logo_store.h"
#include "utils/app_logging.h"

std::unique_ptr<LumoraApp> startLumora(QWidget *windowContent, PlatformServices platform)
{
    setupLogging(QCoreApplication::arguments());
    CameraLogoStore::adoptWorkingDirectoryStore();
    // Copied out before platform is moved into the shell; the timer's callback uses this pointer
    // too.
    WindowManager *windowManager = platform.windowManager;
    if (windowManager)
        windowManager->setPreventClose(true);
    auto app = std::make_unique<LumoraApp>(windowContent, std::move(platform));
    if (windowManager) {
        // Shown and focused once the event loop runs and the window is ready.
        QTimer::singleShot(0, [windowManager] {
            windowManager->show();
            windowManager->focus();
        });
    }
    return app;
}
