// Takes screenshots of the desktop application with photos loaded, for
// looking at what a user sees:   lumora-screens OUTPUT_DIR PHOTO...
// Writes main.png (the window with the first photo selected), main_zh.png
// (the same in Simplified Chinese) and settings.png (the settings dialog).

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "lumora_app.h"
#include "main.h"
#include "main_window.h"
#include "service/photo_service.h"
#include "view/dialog/basic_setting_dialog.h"
#include "view/home.h"

namespace {

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitFor(const std::function<bool()> &ready)
{
    for (int i = 0; i < 600 && !ready(); ++i)
        settle(50);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumora-screens OUTPUT_DIR PHOTO...\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QStringList photos;
    for (int i = 2; i < argc; ++i)
        photos.append(QString::fromLocal8Bit(argv[i]));

    MainWindow window;
    window.resize(1440, 900);
    const std::unique_ptr<LumoraApp> app = startLumora(window.content(), registerGeneratedPlugins(window));
    settle(200);
    PhotoService &service = app->photoService();
    service.loadSelectedFiles(photos);
    waitFor([&] { return !service.isLoading && service.templateImageBytes.has_value(); });
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("main.png")));

    auto *dialog = new BasicSettingDialog(service, &window);
    dialog->show();
    settle(200);
    dialog->grab().save(output.filePath(QStringLiteral("settings.png")));
    dialog->choose(QStringLiteral("zh-CN"));
    dialog->confirm();
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("main_zh.png")));
    return 0;
}
