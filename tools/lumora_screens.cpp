// Takes screenshots of the desktop application with photos loaded, for
// looking at what a user sees:
//   lumora-screens OUTPUT_DIR PHOTO... [--alone PHOTO...]
// Writes empty.png (the window before any photo), main.png (the window with
// the first photo selected), editing.png (a text item selected, a custom text
// added), border_settings.png (that panel), blur.png (the blur template),
// logo_dialog.png, prompt.png (a long question), settings.png, then
// main_zh.png and settings_zh.png (Simplified Chinese) and main_zh_TW.png and
// settings_zh_TW.png (Traditional Chinese). A HEIF photo among the photos
// (.heic, .heif) is imported on its own for heif_place.png: the blur template
// with the photo's place name. Each photo after --alone is imported on its
// own too, for alone_NAME.png (the window) and alone_NAME_frame.jpg (its
// exported frame in the bottom template), NAME its file name's base with
// blanks as "_".

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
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
    service.clearList();
    service.loadSelectedFiles({photo});
    waitFor([&] { return !service.isLoading() && service.preview().bytes().has_value(); });
    service.setTemplate(FrameTemplateKey::gaussianBlur);
    service.addCustomText(CustomText::kTypeAddress);
    const CustomTextRef address = service.currentPhoto()->borderSettingInfo.customTextList.constLast();
    waitFor([&] { return address->text != S::current().labelCustomAddress(); });
    bool framed = false;
    service.createTemplateImageWithSelectItem(false, [&] { framed = true; });
    waitFor([&] { return framed; });
    settle(300);
    window.grab().save(file);
}

// A photo imported on its own: the window with its preview, and its exported frame.
void takePhotoAlone(PhotoService &service, QWidget &window, const QString &photo, const QDir &output)
{
    service.loadSelectedFiles({photo});
    waitFor([&] { return !service.isLoading() && service.preview().bytes().has_value(); });
    settle(300);
    const QString name = QFileInfo(photo).completeBaseName().replace(QLatin1Char(' '), QLatin1Char('_'));
    window.grab().save(output.filePath(QStringLiteral("alone_%1.png").arg(name)));
    if (const ImageDetailInfoRef current = service.currentItem()) {
        QFile frame(output.filePath(QStringLiteral("alone_%1_frame.jpg").arg(name)));
        if (frame.open(QIODevice::WriteOnly))
            frame.write(service.createTemplateImage(current, true));
    }
}

void takeLanguage(PhotoService &service, QWidget &window, const QString &option, const QDir &output,
                  const QString &suffix)
{
    auto *choice = new BasicSettingDialog(service, &window);
    choice->choose(option);
    choice->confirm();
    settle(300);
    window.grab().save(output.filePath(QStringLiteral("main_%1.png").arg(suffix)));
    auto *dialog = new BasicSettingDialog(service, &window);
    dialog->show();
    settle(200);
    dialog->grab().save(output.filePath(QStringLiteral("settings_%1.png").arg(suffix)));
    dialog->close();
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
    QStringList alonePhotos;
    QString heifPhoto;
    bool alone = false;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (path == QStringLiteral("--alone"))
            alone = true;
        else if (alone)
            alonePhotos.append(path);
        else if (suffix == QStringLiteral("heic") || suffix == QStringLiteral("heif"))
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
    window.grab().save(output.filePath(QStringLiteral("empty.png")));
    PhotoService &service = app->photoService();
    service.loadSelectedFiles(photos);
    waitFor([&] { return !service.isLoading() && service.preview().bytes().has_value(); });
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
    service.setTemplate(FrameTemplateKey::gaussianBlur);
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

    // The end of an export some photos of which were refused, with their reasons.
    emit service.exportEnded(
        {QStringLiteral("DSC_0412.JPG: the image engine could not frame the photo: renderFramedPhoto error, "
                        "Corrupt JPEG data: bad Huffman code"),
         QStringLiteral("IMG_2077.JPG: changed since import: import again")},
        {QStringLiteral("2024-05-01-DSC_0413.JPG → 2024-05-01-DSC_0413-2.JPG")});
    settle(200);
    if (QWidget *notice = QApplication::activeModalWidget()) {
        notice->grab().save(output.filePath(QStringLiteral("export_refused.png")));
        notice->close();
    }

    if (!heifPhoto.isEmpty())
        takeHeifWithPlaceName(service, window, heifPhoto, output.filePath(QStringLiteral("heif_place.png")));

    for (const QString &photo : std::as_const(alonePhotos))
        takePhotoAlone(service, window, photo, output);

    auto *dialog = new BasicSettingDialog(service, &window);
    dialog->show();
    settle(200);
    dialog->grab().save(output.filePath(QStringLiteral("settings.png")));
    dialog->close();
    takeLanguage(service, window, QStringLiteral("zh-CN"), output, QStringLiteral("zh"));
    takeLanguage(service, window, QStringLiteral("zh-TW"), output, QStringLiteral("zh_TW"));
    return 0;
}
