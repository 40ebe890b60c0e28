// Takes screenshots of the desktop application with photos loaded, for
// looking at what a user sees:   lumora-screens OUTPUT_DIR PHOTO...
// Writes main.png (the window with the first photo selected), editing.png
// (a text item selected, a custom text added), border_settings.png (that
// panel), blur.png (the blur template), logo_dialog.png, prompt.png (a long question), settings.png and main_zh.png (in
// Simplified Chinese). A HEIF photo among the photos (.heic, .heif) is imported on its own at the end for
// heif_place.png: the blur template with the photo's place name.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include "lumora_app.h"
#include "main.h"
#include "service/photo_service.h"
#include "l10n.h"
#include "view/border_settings.h"
#include "view/dialog/base_dialog.h"
#include "view/dialog/basic_setting_dialog.h"
#include "view/dialog/logo_setting_dialog.h"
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

// The HEIF photo alone, in the blur template, with an address text that the
// border settings panel fills with the offline place name.
void takeHeifWithPlaceName(PhotoService &service, QWidget &window, const QString &photo, const QString &file)
{
    service.loadSelectedFiles({photo});
    waitFor([&] { return !service.isLoading && service.preview().bytes().has_value(); });
    service.setTemplate(QStringLiteral("templateGaussianBlur"));
    service.addCustomText(CustomText::kTypeAddress);
    const CustomTextRef address = service.currentPhoto()->borderSettingInfo.customTextList.constLast();
    waitFor([&] { return address->text != S::current().labelCustomAddress(); });
    bool framed = false;
    service.createTemplateImageWithSelectItem(false, [&] { framed = true; });
    waitFor([&] { return framed; });
    settle(300);
    window.grab().save(file);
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
    QString heifPhoto;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QStringLiteral("heic") || suffix == QStringLiteral("heif"))
            heifPhoto = path;
        else
            photos.append(path);
    }

    // A plain window of the host's size: the screenshots need neither a window
    // manager nor dropped files, so no platform service is registered.
    QMainWindow window;
    auto *content = new QWidget(&window);
    window.setCentralWidget(content);
    window.resize(1440, 900);
    const std::unique_ptr<LumoraApp> app = startLumora(content, PlatformServices());
    window.show();
    settle(200);
    PhotoService &service = app->photoService();
    service.loadSelectedFiles(photos);
    waitFor([&] { return !service.isLoading && service.preview().bytes().has_value(); });
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("main.png")));

    // Editing, as the user would through the service: a custom text, the model
    // text selected (the style editor shows).
    service.addCustomText(CustomText::kTypeCommon);
    service.setCustomText(service.currentPhoto()->borderSettingInfo.customTextList.constLast()->id,
                          QStringLiteral("Summer 2024"));
    const auto &texts = service.currentPhoto()->templateSettingInfo.textWatermarkList;
    if (!texts.isEmpty())
        service.selectItem(texts.first().get());
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("editing.png")));
    if (auto *panel = window.findChild<BorderSettings *>())
        panel->parentWidget()->parentWidget()->grab().save(output.filePath(QStringLiteral("border_settings.png")));

    auto *logos = new LogoSettingDialog(service, FileDialogs::native(), &window);
    logos->show();
    settle(200);
    if (!logos->logoList().isEmpty())
        logos->clickEntry(0);
    logos->grab().save(output.filePath(QStringLiteral("logo_dialog.png")));
    logos->close();

    // The blur template, its items over the card.
    service.setTemplate(QStringLiteral("templateGaussianBlur"));
    bool blurred = false;
    service.createTemplateImageWithSelectItem(false, [&] { blurred = true; });
    waitFor([&] { return blurred; });
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("blur.png")));

    BaseDialog::notify(&window, S::current().messageApplyToAll());
    settle(200);
    if (QWidget *prompt = QApplication::activeModalWidget()) {
        prompt->grab().save(output.filePath(QStringLiteral("prompt.png")));
        prompt->close();
    }

    if (!heifPhoto.isEmpty())
        takeHeifWithPlaceName(service, window, heifPhoto, output.filePath(QStringLiteral("heif_place.png")));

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
