// lumora-batch: frames JPEG photos and writes them into a folder, through the
// same import, layout and export code as the desktop application.

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <unistd.h>

#include "l10n.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kTemplates = {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s};
const QStringList kNamingSchemes = {u"datetime_filename"_s, u"filename_no"_s};

struct BatchOptions {
    QString templateKey = kTemplates[0];
    QString namingScheme = kNamingSchemes[0];
    bool textAndLogo = true;
    bool shootingDate = false;
    bool lensParameters = true;
    int jobs = 0;
    QString outputDir;
    QStringList photos;
};

void printError(const QString &line)
{
    std::fprintf(stderr, "lumora-batch: %s\n", qPrintable(line));
}

bool isJpeg(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"jpg"_s || suffix == u"jpeg"_s || suffix == u"jpe"_s;
}

// Files as given; folders give their JPEG files (not descending), by name.
QStringList collectPhotos(const QStringList &paths, bool &ok)
{
    QStringList photos;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList inFolder;
            for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::Files, QDir::Name)) {
                if (isJpeg(entry.filePath()))
                    inFolder.append(entry.filePath());
            }
            photos.append(inFolder);
        } else if (info.isFile()) {
            photos.append(path);
        } else {
            printError(path + u": no such file or folder"_s);
            ok = false;
        }
    }
    return photos;
}

std::optional<BatchOptions> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Frames JPEG photos with their camera data, as the Lumora desktop application does, and writes "
        "them as JPEG files into a folder.\nPATH is a JPEG file or a folder whose JPEG files (.jpg, .jpeg, "
        ".jpe) are all framed."_s);
    parser.addHelpOption();
    const QCommandLineOption templateOption(u"template"_s,
                                            u"Frame template: templateBottomNormal (a white band below, the "
                                            "default), templateAroundBoder (a white border around) or "
                                            "templateGaussianBlur (the photo on a blurred card)."_s,
                                            u"name"_s, kTemplates[0]);
    const QCommandLineOption namingOption(u"naming"_s,
                                          u"Output names: datetime_filename (today's date, '-', the file "
                                          "name; the default) or filename_no (the file name, '-', its "
                                          "number in the list)."_s,
                                          u"scheme"_s, kNamingSchemes[0]);
    const QCommandLineOption noTextOption(u"no-text-and-logo"_s, u"Frame without texts, logo and line."_s);
    const QCommandLineOption dateOption(u"shooting-date"_s, u"Blur template: show the shooting date."_s);
    const QCommandLineOption noLensOption(u"no-lens-parameters"_s,
                                          u"Blur template: leave out the line of exposure values."_s);
    const QCommandLineOption jobsOption(u"jobs"_s, u"Photos read and framed at once (default: the number of cores)."_s,
                                        u"N"_s);
    const QCommandLineOption outputOption(u"output"_s, u"Folder for the framed photos; created when missing."_s,
                                          u"DIR"_s);
    parser.addOptions({templateOption, namingOption, noTextOption, dateOption, noLensOption, jobsOption, outputOption});
    parser.addPositionalArgument(u"PATH"_s, u"JPEG files or folders of JPEG files."_s, u"PATH..."_s);
    parser.process(app);

    BatchOptions options;
    options.templateKey = parser.value(templateOption);
    options.namingScheme = parser.value(namingOption);
    options.textAndLogo = !parser.isSet(noTextOption);
    options.shootingDate = parser.isSet(dateOption);
    options.lensParameters = !parser.isSet(noLensOption);
    options.outputDir = parser.value(outputOption);
    bool ok = true;
    if (!kTemplates.contains(options.templateKey)) {
        printError(u"unknown template "_s + options.templateKey);
        ok = false;
    }
    if (!kNamingSchemes.contains(options.namingScheme)) {
        printError(u"unknown naming scheme "_s + options.namingScheme);
        ok = false;
    }
    if (parser.isSet(jobsOption)) {
        options.jobs = parser.value(jobsOption).toInt();
        if (options.jobs < 1) {
            printError(u"--jobs needs a number of at least 1"_s);
            ok = false;
        }
    }
    if (options.outputDir.isEmpty()) {
        printError(u"--output DIR is required"_s);
        ok = false;
    }
    if (parser.positionalArguments().isEmpty()) {
        printError(u"no PATH given"_s);
        ok = false;
    }
    options.photos = collectPhotos(parser.positionalArguments(), ok);
    if (!ok) {
        std::fprintf(stderr, "Try 'lumora-batch --help'.\n");
        return std::nullopt;
    }
    return options;
}

// One line on standard error, redrawn in place: done/total, rate, time left.
class ProgressLine {
public:
    explicit ProgressLine(int total) : _total(total), _enabled(isatty(STDERR_FILENO)) { _clock.start(); }

    void show(int done)
    {
        if (!_enabled)
            return;
        const double seconds = _clock.elapsed() / 1000.0;
        const double rate = seconds > 0 ? done / seconds : 0;
        const int barWidth = 30;
        const int filled = _total > 0 ? done * barWidth / _total : barWidth;
        const QString bar = QString(filled, u'#') + QString(barWidth - filled, u'.');
        const QString left = rate > 0 ? u"%1 s left"_s.arg((_total - done) / rate, 0, 'f', 0) : u"-"_s;
        std::fprintf(stderr, "\r[%s] %d/%d  %.2f photos/s  %s   ", qPrintable(bar), done, _total, rate, qPrintable(left));
        std::fflush(stderr);
    }
    void finish()
    {
        if (_enabled)
            std::fprintf(stderr, "\n");
    }
    double seconds() const { return _clock.elapsed() / 1000.0; }

private:
    int _total;
    bool _enabled;
    QElapsedTimer _clock;
};

void applyTemplate(PhotoService &service, const BatchOptions &options)
{
    for (const ImageDetailInfoRef &photo : std::as_const(service.imageList)) {
        TemplateSettingInfo &settings = photo->templateSettingInfo;
        settings.setSelectTemplateValue(options.templateKey);
        settings.showTemplateTextAndLogo = options.textAndLogo;
        settings.gaussOptionIsShootDateTime = options.shootingDate;
        settings.gaussOptionIsDisplayLensParameters = options.lensParameters;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"lumora-batch"_s);
    const std::optional<BatchOptions> options = parseOptions(app);
    if (!options)
        return 2;
    if (!QDir().mkpath(options->outputDir)) {
        printError(u"cannot create the output folder "_s + options->outputDir);
        return 1;
    }
    registerApplicationFonts();
    S::load({u"en"_s, {}});

    PhotoService service;
    service.autoSelectFirstPhoto = false;
    if (options->jobs > 0) {
        service.setRenderThreads(options->jobs);
        service.setImportWorkerLimit(options->jobs);
    }
    const int total = int(options->photos.size());
    ProgressLine progress(total);
    int failures = 0;

    QObject::connect(&service, &PhotoService::importFinished, &app, [&] {
        applyTemplate(service, *options);
        service.exportImagesAsync(
            QDir(options->outputDir).absolutePath(), options->namingScheme, [&] { app.quit(); },
            [&](int, const QString &fileName, const QString &reason) {
                ++failures;
                std::fprintf(stderr, "\r%s: %s\n", qPrintable(fileName), qPrintable(reason));
            });
    });
    QObject::connect(&service, &PhotoService::changed, &app, [&] {
        if (service.exportNum >= 0)
            progress.show(service.exportNum);
    });
    if (total == 0) {
        std::fprintf(stderr, "lumora-batch: no JPEG photos to frame\n");
        return 0;
    }
    service.loadSelectedFiles(options->photos);
    app.exec();
    progress.finish();
    std::fprintf(stderr, "%d of %d photos framed into %s in %.1f s%s\n", total - failures, total,
                 qPrintable(options->outputDir), progress.seconds(),
                 failures ? qPrintable(u", %1 failed"_s.arg(failures)) : "");
    return failures == 0 ? 0 : 1;
}
