// lumora-batch: frames JPEG and HEIF photos and writes them as JPEG files into
// a folder, through the same import, layout and export code as the desktop
// application.

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <variant>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

#include "l10n.h"
#include "model/camera_logo_store.h"
#include "model/text_forms.h"
#include "model/my_gear_file.h"
#include "service/frame_job.h"
#include "model/saved_templates.h"
#include "service/gps_service.h"
#include "service/photo_export.h"
#include "service/photo_import.h"
#include "service/place_lookup.h"
#include "utils/app_fonts.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"
#include "utils/file_access.h"
#include "utils/photo_files.h"

#include "batch_dry_run.h"
#include "batch_interrupt.h"
#include "batch_terminal.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kNamingSchemes = {u"datetime_filename"_s, u"filename_no"_s};

struct MetadataChoice {
    QString name;
    ExportMetadata metadata;
};
const QList<MetadataChoice> kMetadataChoices = {
    {u"all"_s, ExportMetadata::all},
    {u"no-location"_s, ExportMetadata::noLocation},
    {u"none"_s, ExportMetadata::none},
};

// More photos in flight than this only holds more of them in memory at once:
// the cores are busy long before.
constexpr int kJobsPerCore = 4;
int maxJobs()
{
    return kJobsPerCore * std::max(1, QThread::idealThreadCount());
}

struct BatchOptions {
    TemplateOptions frame;
    QString namingScheme = kNamingSchemes[0];
    bool dryRun = false;
    bool place = false;
    ExportOptions exportOptions;
    MetadataDisplay display;
    int jobs = 0;
    QString outputDir;
    QStringList paths;
};

// The hint after a usage error.
void printUsageHint(const BatchTerminal &terminal)
{
    std::fprintf(terminal.err(), "Try 'lumora-batch --help'.\n");
}

// Usage errors (unknown options, bad values, missing arguments) all exit with this.
constexpr int kUsageStatus = 2;

// --template's help, written from the built-in templates themselves.
QString templateHelp()
{
    QStringList names;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates())
        names.append(u"%1 (%2)"_s.arg(frameTemplate.spec.name, frameTemplate.localizedLabel()));
    return u"Frame template: a built-in's name, "_s + names.join(u", "_s) +
           u"; the first is the default. A built-in's key (templateBottomNormal, ...: --list-templates shows them) "
           "works too, so does the name of a template saved from Lumora (in "_s +
           SavedTemplates::folder() + u"), and a template file (.json)."_s;
}

// The key of the template --template names: a built-in's name or key, or a
// template file, read and added for this run (its warnings shown); or the
// error that says why it names none.
std::variant<QString, QString> templateNamed(const QString &value, const BatchTerminal &terminal)
{
    if (const FrameTemplateInfo *builtIn = findFrameTemplate(value))
        return std::variant<QString, QString>(std::in_place_index<0>, builtIn->spec.key);
    if (!value.endsWith(u".json"_s, Qt::CaseInsensitive) && !QFileInfo::exists(value))
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              u"unknown template "_s + value + u" (--list-templates lists them)"_s);
    const FileContent file = readRegularFile(value, kMaxTemplateFileBytes);
    if (!file.ok())
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              u"template file %1 cannot be read: %2"_s.arg(value, file.error));
    const FrameTemplateReading reading = SavedTemplates::read(file.bytes);
    if (!reading.spec)
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              u"template file %1 is not a template: %2"_s.arg(value, reading.error));
    for (const QString &warning : reading.warnings)
        terminal.line(u"lumora-batch: warning: template file %1: %2"_s.arg(value, warning));
    QString error;
    const FrameTemplateInfo *added = addFrameTemplate(*reading.spec, &error);
    if (!added)
        return std::variant<QString, QString>(std::in_place_index<1>, u"template file %1: %2"_s.arg(value, error));
    return std::variant<QString, QString>(std::in_place_index<0>, added->spec.key);
}

// The options, or the exit status when the run ends here (help shown, or a
// usage error reported).
std::variant<BatchOptions, int> parseOptions(const QCoreApplication &app, const BatchTerminal &terminal)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Frames JPEG and HEIF photos with their camera data, as the Lumora desktop application does, and "
        "writes them as JPEG files into a folder.\nPATH is a photo or a folder whose photos (.jpg, .jpeg, "
        ".jpe, .heic, .heif) are all framed.\nThe brand is the maker's as photographers write it, from a table of "
        "the names cameras record (\"EASTMAN KODAK COMPANY\" is Kodak, \"LGE\" LG; a maker the table does not know "
        "is shown as recorded), and the logo is chosen by it.\nThe lens is EXIF's LensModel, else the maker notes' (the camera's text, "
        "or its lens id in libexiv2's lens tables), else XMP's; the shooting date is EXIF's with its time zone, else "
        "XMP's, else a thermal camera's own record, shown as the clock read where the photo was taken.\nThe names of the photographer's own cameras and lenses (My Gear in the "
        "desktop application) are read from "_s +
        MyGearFile::path() +
        u"; a gear file that cannot be read is reported and no entry applies.\n\nExit status: 0 when every photo "
        "was framed; 1 when a photo could not be "
        "read, framed or written, or there was no photo at all; 2 for a usage error (an unknown option, a "
        "bad value, a missing argument)."_s);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption templateOption(u"template"_s, templateHelp(), u"name|file"_s,
                                            frameTemplates().first().spec.name);
    const QCommandLineOption listTemplatesOption(u"list-templates"_s,
                                                 u"List the templates, built in and saved (name, key, label), and exit."_s);
    const QCommandLineOption namingOption(u"naming"_s,
                                          u"Output names: datetime_filename (today's date, '-', the file "
                                          "name; the default) or filename_no (the file name, '-', its "
                                          "number in the list)."_s,
                                          u"scheme"_s, kNamingSchemes[0]);
    const QCommandLineOption noTextOption(u"no-text-and-logo"_s, u"Frame without texts, logo and line."_s);
    const QCommandLineOption dateOption(u"shooting-date"_s, u"Blur template: show the shooting date."_s);
    const QCommandLineOption noLensOption(u"no-lens-parameters"_s,
                                          u"Blur template: leave out the line of exposure values."_s);
    const QCommandLineOption focalLengthOption(
        u"focal-length"_s,
        u"The focal length of the line of exposure values: recorded (as the camera recorded it, \"4.15mm\"; the "
        "default), equivalent (its 35 mm equivalent, \"29mm\": the photo's FocalLengthIn35mmFilm, else computed from "
        "the focal length and the sensor size; the recorded one when neither is known) or both (\"4.15mm (29mm)\")."_s,
        u"choice"_s, focalLengthShownName(FocalLengthShown::recorded));
    const QCommandLineOption dateFormatOption(
        u"date-format"_s,
        u"The form of the shooting date, in the photo's own time (a date recorded with its time zone is never "
        "converted): standard (2026-12-18 14:05:00, the default), iso (2026-12-18 14:05), day-first "
        "(18.12.2026 14:05), written-month (18 Dec 2026 14:05) or date-only (2026-12-18)."_s,
        u"format"_s, dateStyleName(DateStyle::standard));
    const QCommandLineOption jobsOption(
        {u"j"_s, u"jobs"_s},
        u"Photos read and framed at once (default: the number of cores; at most %1 per core, here %2: more "
        "would only hold more photos in memory)."_s.arg(kJobsPerCore)
            .arg(maxJobs()),
        u"N"_s);
    const QCommandLineOption metadataOption(
        u"metadata"_s,
        u"What the framed files keep of the photo's metadata: all (the default), no-location (all but where the "
        "photo was taken: the GPS data and the places of maker notes, XMP and IPTC) or none (no EXIF, XMP or IPTC). The colour profile is "
        "always kept."_s,
        u"choice"_s, kMetadataChoices[0].name);
    const QCommandLineOption outputOption({u"o"_s, u"output"_s},
                                          u"Folder for the framed photos; created when missing."_s, u"DIR"_s);
    const QCommandLineOption dryRunOption(
        u"dry-run"_s, u"Frame and write nothing: print one JSON object per photo on standard output, with the "
                      "file it would write, the template, the frame's size, its texts and the frame's path: "
                      "lossless, lossless-turned or reencode with its reason (or the photo's error)."_s);
    const QCommandLineOption reencodeOption(
        u"reencode"_s, u"Decode and encode every frame at quality 100, even where the photo's own JPEG data could "
                       "be kept (by default a JPEG photo framed with the white band or border keeps it)."_s);
    const QCommandLineOption longEdgeOption(
        u"long-edge"_s,
        u"Make each framed file N pixels on its long edge (%1 to %2; for a website, 2048): the frame is laid out "
        "for that size, the photo resampled once (Lanczos) and the file encoded once at the quality of --quality. "
        "A frame already no larger keeps its original size: nothing is enlarged. Default: the original size."_s
            .arg(ExportOptions::kMinLongEdge)
            .arg(ExportOptions::kMaxLongEdge),
        u"N"_s);
    const QCommandLineOption qualityOption(
        u"quality"_s,
        u"JPEG quality of a re-encoded file, 1 to 100 (default 100). Below 100 every frame is re-encoded, also "
        "where the photo's own JPEG data could be kept."_s,
        u"Q"_s);
    const QCommandLineOption verboseOption(
        u"verbose"_s, u"Show the image engine's and libvips's diagnostic lines on the terminal. Without it they "
                      "go to the log file "_s +
                          BatchTerminal::defaultLogPath() + u"."_s);
    const QCommandLineOption placeOption(
        u"place"_s, u"Add the place name of each photo's GPS position to its frame as an address text (looked up "
                    "offline unless LUMORA_PLACE_SERVICE names the web service)."_s);
    parser.addOptions({templateOption, listTemplatesOption, namingOption, noTextOption, dateOption, noLensOption, focalLengthOption,
                       dateFormatOption, jobsOption, metadataOption,
                       outputOption, dryRunOption, placeOption, reencodeOption, longEdgeOption, qualityOption,
                       verboseOption});
    parser.addPositionalArgument(u"PATH"_s, u"Photos, or folders of photos."_s, u"PATH..."_s);
    if (!parser.parse(app.arguments())) {
        terminal.error(parser.errorText());
        printUsageHint(terminal);
        return kUsageStatus;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), terminal.out());
        return 0;
    }
    // The photographer's own templates, saved from Lumora, are known by their names too.
    const SavedTemplates::LoadReport saved = SavedTemplates::loadAll();
    for (const QString &problem : saved.problems)
        terminal.line(u"lumora-batch: warning: saved template "_s + problem);
    if (parser.isSet(listTemplatesOption)) {
        for (const FrameTemplateInfo *frameTemplate : allFrameTemplates())
            std::fprintf(terminal.out(), "%s\t%s\t%s\n", qPrintable(frameTemplate->spec.name),
                         qPrintable(frameTemplate->spec.key), qPrintable(frameTemplate->localizedLabel()));
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::fprintf(terminal.out(), "lumora-batch %s\n", LUMORA_VERSION);
        return 0;
    }

    BatchOptions options;
    const std::variant<QString, QString> chosenTemplate = templateNamed(parser.value(templateOption), terminal);
    options.namingScheme = parser.value(namingOption);
    options.frame.showTemplateTextAndLogo = !parser.isSet(noTextOption);
    options.frame.gaussOptionIsShootDateTime = parser.isSet(dateOption);
    options.frame.gaussOptionIsDisplayLensParameters = !parser.isSet(noLensOption);
    options.dryRun = parser.isSet(dryRunOption);
    options.place = parser.isSet(placeOption);
    options.exportOptions.reencode = parser.isSet(reencodeOption);
    options.outputDir = parser.value(outputOption);
    bool ok = true;
    if (chosenTemplate.index() == 1) {
        terminal.error(std::get<1>(chosenTemplate));
        ok = false;
    } else {
        options.frame.templateKey = std::get<0>(chosenTemplate);
    }
    if (!kNamingSchemes.contains(options.namingScheme)) {
        terminal.error(u"unknown naming scheme "_s + options.namingScheme);
        ok = false;
    }
    const auto metadata =
        std::find_if(kMetadataChoices.begin(), kMetadataChoices.end(),
                     [&](const MetadataChoice &choice) { return choice.name == parser.value(metadataOption); });
    if (metadata == kMetadataChoices.end()) {
        terminal.error(u"--metadata needs all, no-location or none, not "_s + parser.value(metadataOption));
        ok = false;
    } else {
        options.exportOptions.metadata = metadata->metadata;
    }
    if (const auto focalLength = focalLengthShownNamed(parser.value(focalLengthOption))) {
        options.display.focalLength = *focalLength;
    } else {
        terminal.error(u"--focal-length needs recorded, equivalent or both, not "_s + parser.value(focalLengthOption));
        ok = false;
    }
    if (const auto date = dateStyleNamed(parser.value(dateFormatOption))) {
        options.display.date = *date;
    } else {
        terminal.error(u"--date-format needs standard, iso, day-first, written-month or date-only, not "_s +
                       parser.value(dateFormatOption));
        ok = false;
    }
    if (parser.isSet(longEdgeOption)) {
        bool isNumber = false;
        const int pixels = parser.value(longEdgeOption).toInt(&isNumber);
        if (!isNumber || !ExportOptions::isLongEdge(pixels)) {
            terminal.error(
                u"--long-edge needs a number of pixels from %1 to %2, not '%3'"_s.arg(ExportOptions::kMinLongEdge)
                    .arg(ExportOptions::kMaxLongEdge)
                    .arg(parser.value(longEdgeOption)));
            ok = false;
        } else {
            options.exportOptions.longEdge = pixels;
        }
    }
    if (parser.isSet(qualityOption)) {
        bool isNumber = false;
        const int quality = parser.value(qualityOption).toInt(&isNumber);
        if (!isNumber || !ExportOptions::isQuality(quality)) {
            terminal.error(u"--quality needs a number from %1 to %2, not '%3'"_s.arg(ExportOptions::kMinQuality)
                               .arg(ExportOptions::kMaxQuality)
                               .arg(parser.value(qualityOption)));
            ok = false;
        } else {
            options.exportOptions.quality = quality;
        }
    }
    if (parser.isSet(jobsOption)) {
        bool isNumber = false;
        options.jobs = parser.value(jobsOption).toInt(&isNumber);
        if (!isNumber || options.jobs < 1) {
            terminal.error(u"--jobs needs a number of at least 1"_s);
            ok = false;
        } else if (options.jobs > maxJobs()) {
            terminal.error(
                u"--jobs %1 is more than %2 per core: %3 used"_s.arg(options.jobs).arg(kJobsPerCore).arg(maxJobs()));
            options.jobs = maxJobs();
        }
    }
    if (options.outputDir.isEmpty()) {
        terminal.error(u"--output DIR is required"_s);
        ok = false;
    }
    if (parser.positionalArguments().isEmpty()) {
        terminal.error(u"no PATH given"_s);
        ok = false;
    }
    options.paths = parser.positionalArguments();
    if (!ok) {
        printUsageHint(terminal);
        return kUsageStatus;
    }
    return options;
}

// Prints each photo whose output name is taken: by another photo's output,
// by a photo of the run itself, or by a file this program did not frame.
// A dry run says the same of the names it would use.
void reportRenamings(const BatchTerminal &terminal, const QList<ImageDetailInfoRef> &photos, const QString &folder,
                     const QString &namingScheme, bool dryRun)
{
    const QList<PhotoExport::ExportTarget> targets =
        PhotoExport::exportTargets(photos, folder, namingScheme, QDate::currentDate());
    for (int index = 0; index < targets.size(); ++index) {
        const PhotoExport::ExportTarget &target = targets[index];
        QString why;
        switch (target.clash) {
        case PhotoExport::NameClash::none:
            continue;
        case PhotoExport::NameClash::earlierPhoto:
            why = u"another photo of this run has its name"_s;
            break;
        case PhotoExport::NameClash::listedPhoto:
            why = u"that name would replace a photo of this run"_s;
            break;
        case PhotoExport::NameClash::otherFile:
            why = u"%1 is not a file Lumora framed and is kept"_s.arg(QFileInfo(target.wantedPath).fileName());
            break;
        }
        terminal.line(u"%1: %2 %3 (%4)"_s.arg(photos[index]->file, dryRun ? u"would be written as"_s : u"written as"_s,
                                              QFileInfo(target.path).fileName(), why));
    }
}

void dropCustomText(ImageDetailInfo &photo, qint64 id)
{
    photo.borderSettingInfo.customTextList.removeIf([id](const CustomTextRef &text) { return text->id == id; });
}

// Gives every photo with a GPS position an address text with its place,
// then calls done (at once when no photo has a position). A lookup that
// failed is reported for its photo and adds no text ("Unknown" would claim
// the open sea).
void addPlaceNames(const BatchTerminal &terminal, const QList<ImageDetailInfoRef> &photos, PlaceLookup &places,
                   const std::function<void()> &done)
{
    auto waiting = std::make_shared<int>(0);
    QObject::connect(&places, &PlaceLookup::answered, &places,
                     [&terminal, photos, waiting, done](qint64 id, const QString &place, const QString &error) {
                         const ImageDetailInfoRef photo =
                             PlaceLookup::writePlace(photos, id, error.isEmpty() ? place : QString());
                         if (photo && !error.isEmpty()) {
                             terminal.line(photo->file + u": no place name: "_s + error);
                             dropCustomText(*photo, id);
                         }
                         if (--*waiting == 0)
                             done();
                     });
    for (const ImageDetailInfoRef &photo : photos) {
        auto place = std::make_shared<CustomText>();
        place->type = CustomText::kTypeAddress;
        place->id = CommonUtils::generateUniqueId();
        photo->borderSettingInfo.customTextList.append(place);
        if (places.lookUp(*photo, place->id))
            ++*waiting;
        else
            dropCustomText(*photo, place->id);
    }
    if (*waiting == 0)
        done();
}

// Prints the dry run's line of every photo; the number of photos that fail.
int printDryRun(const BatchTerminal &terminal, const PhotoExport &exporter, const QList<ImageDetailInfoRef> &photos,
                const QString &folder, const QString &namingScheme)
{
    const QStringList paths = PhotoExport::exportPaths(photos, folder, namingScheme, QDate::currentDate());
    int failures = 0;
    for (int index = 0; index < paths.size(); ++index) {
        const DryRunLine line = dryRunLine(exporter, *photos[index], paths[index]);
        failures += line.failed;
        std::fprintf(terminal.out(), "%s\n", line.json.constData());
    }
    std::fflush(terminal.out());
    return failures;
}

// The arguments whose bytes are not UTF-8, as the application reads them
// (each bad byte a replacement character): names that stand for no file
// the program can open by its text.
QSet<QString> argumentsNotUtf8(int argc, char **argv)
{
    QSet<QString> found;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        [[maybe_unused]] const QString decoded = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError())
            found.insert(QString::fromLocal8Bit(argv[i]));
    }
    return found;
}

// Takes out of paths those that are not UTF-8 and gives each a line of its
// own, as a photo that cannot be read: the rest of the run goes on.
QList<SkippedPath> takeNamesNotUtf8(QStringList &paths, const QSet<QString> &notUtf8)
{
    QList<SkippedPath> skipped;
    paths.removeIf([&](const QString &path) {
        if (!notUtf8.contains(path))
            return false;
        skipped.append({path, u"the file name is not valid UTF-8"_s});
        return true;
    });
    return skipped;
}

bool askedForVerbose(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0)
            return true;
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    return false;
}

// Shows the program's own warnings (not the engine's diagnostics) on the
// terminal, and writes them to the log with the engine's lines, while it
// lives. Photo failures and failed place lookups the services log are left
// out: the run prints each with its reason itself.
class WarningsOnTerminal {
    inline static const QStringList kPhotoLoggers{u"PhotoService"_s, u"PhotoImport"_s, u"PhotoExport"_s};

public:
    explicit WarningsOnTerminal(const BatchTerminal &terminal)
    {
        setLogSink([&terminal](const QString &record) {
            // "LEVEL: time: logger: message"
            const QStringList parts = record.split(u": "_s);
            if (parts.size() < 4 || kPhotoLoggers.contains(parts[2]))
                return;
            const QString level = parts[0];
            if (level != logLevelName(LogLevel::Warning) && level != logLevelName(LogLevel::Severe))
                return;
            if (terminal.logIsOpen()) // the process's standard error is the log
                std::fprintf(stderr, "%s\n", qPrintable(record));
            // A failed place lookup is answered to its photo, whose line says why.
            if (parts[2] == u"GpsService"_s &&
                (parts[3] == u"Location lookup failed"_s || parts[3] == u"Location lookup"_s))
                return;
            terminal.error(u"warning: "_s + QStringList(parts.mid(3)).join(u": "_s));
        });
    }
    ~WarningsOnTerminal() { setLogSink({}); }
    WarningsOnTerminal(const WarningsOnTerminal &) = delete;
    WarningsOnTerminal &operator=(const WarningsOnTerminal &) = delete;
};

// The C library gives every thread that allocates its own heap arena, up to
// eight per core; the image library's worker threads would each keep freed
// photo-sized buffers in theirs, and the peak would grow with the length of
// the batch. An arena per photo in flight keeps it to what the jobs hold.
void limitMallocArenas(int jobs)
{
    mallopt(M_ARENA_MAX, std::max(2, jobs));
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(u"lumora-batch"_s);
    // Before anything can write diagnostics (Qt writes some while it starts).
    const BatchTerminal terminal(askedForVerbose(argc, argv), BatchTerminal::defaultLogPath());
    const WarningsOnTerminal warnings(terminal);
    QGuiApplication app(argc, argv);
    const BatchInterrupt interrupt;
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    const std::variant<BatchOptions, int> parsed = parseOptions(app, terminal);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const BatchOptions *options = &std::get<BatchOptions>(parsed);
    const QSet<QString> notUtf8 = argumentsNotUtf8(argc, argv);
    if (notUtf8.contains(options->outputDir)) {
        terminal.error(options->outputDir + u": the output folder's name is not valid UTF-8"_s);
        printUsageHint(terminal);
        return kUsageStatus;
    }
    QStringList givenPaths = options->paths;
    const QList<SkippedPath> namesNotUtf8 = takeNamesNotUtf8(givenPaths, notUtf8);
    CollectedPhotos collected = collectPhotos(givenPaths);
    collected.skipped = namesNotUtf8 + collected.skipped;
    if (!collected.missing.isEmpty()) {
        for (const QString &path : collected.missing)
            terminal.error(path + u": no such file or folder"_s);
        printUsageHint(terminal);
        return kUsageStatus;
    }
    for (const SkippedPath &skipped : collected.skipped)
        terminal.line(skipped.path + u": "_s + skipped.reason);
    if (collected.photos.isEmpty()) {
        terminal.error(collected.skipped.isEmpty() ? u"no photos to frame (JPEG or HEIF)"_s
                                                   : u"no readable photos to frame"_s);
        return 1;
    }
    // Read once, as the system opens it, for the check, the dry run and the
    // writes alike: "link/../real" is beside the link's target.
    const QString folder = resolvedFolderPath(options->outputDir);
    if (!options->dryRun && !QDir().mkpath(folder)) {
        terminal.error(u"cannot create the output folder "_s + options->outputDir);
        return 1;
    }
    // Reads the place service's settings now, so that a setting that names
    // no service is reported even when no photo has a position.
    if (options->place)
        GpsService::source();
    if (options->place && options->exportOptions.metadata == ExportMetadata::noLocation) {
        terminal.error(u"warning: --place draws each photo's place name into its frame: --metadata no-location "
                       "removes the position from the file's metadata, not from the picture"_s);
    }
    registerApplicationFonts();
    S::load({u"en"_s, {}});
    CameraLogoStore::adoptWorkingDirectoryStore(options->dryRun ? CameraLogoStore::StoreAdoption::dryRun
                                                                : CameraLogoStore::StoreAdoption::copy);

    // The photographer's gear, as the desktop program keeps it.
    const MyGearFile::Loaded gear = MyGearFile::load(MyGearFile::path());
    if (!gear.error.isEmpty())
        terminal.error(u"warning: "_s + S::current().messageGearNotRead(gear.error));

    limitMallocArenas(options->jobs > 0 ? options->jobs : QThread::idealThreadCount());
    QList<ImageDetailInfoRef> photos;
    for (const QString &path : collected.photos)
        photos.append(std::make_shared<ImageDetailInfo>(path, PhotoBasicEntity(), ImageThumbnail()));
    PhotoImport import;
    {
        // The texts are English: a written month is too.
        PhotoReading reading = import.reading();
        reading.display = options->display;
        reading.display.language = S::localeNameOf({u"en"_s, {}});
        import.setReading(reading);
    }
    if (!gear.gear->isEmpty()) {
        PhotoReading reading = import.reading();
        reading.gear = gear.gear;
        import.setReading(reading);
    }
    PhotoExport exporter;
    PlaceLookup places;
    exporter.setOptions(options->exportOptions);
    if (options->jobs > 0) {
        exporter.setRenderThreads(options->jobs);
        import.setWorkerLimit(options->jobs);
    }
    const int total = int(collected.photos.size() + collected.skipped.size());
    ProgressLine progress(terminal, int(collected.photos.size()));
    int failures = int(collected.skipped.size());
    qint64 writtenBefore = -1; // files written before the export began (the logo store's); -1 before it
    // Ctrl-C or a stop from the system: the files being written go (never a
    // half file left), what was written is said, and the program ends with
    // the signal's status at once, without waiting for renders under way.
    QObject::connect(&interrupt, &BatchInterrupt::interrupted, &app, [&](int signal) {
        const int removed = stopWritesAndRemoveTemporaries();
        progress.interrupt();
        const QString name = QString::fromLatin1(BatchInterrupt::signalName(signal));
        if (options->dryRun) {
            terminal.line(u"interrupted by %1: nothing written"_s.arg(name));
        } else {
            const QString unfinished = removed > 0 ? u"; %1 unfinished files removed"_s.arg(removed) : QString();
            terminal.line(u"interrupted by %1: %2 of %3 photos framed into %4%5"_s.arg(name)
                              .arg(writtenBefore < 0 ? 0 : wholeFileWritesCompleted() - writtenBefore)
                              .arg(total)
                              .arg(options->outputDir, unfinished));
        }
        std::fflush(terminal.out());
        std::fflush(terminal.err());
        std::_Exit(BatchInterrupt::exitStatus(signal));
    });

    const auto frameOrPlan = [&] {
        reportRenamings(terminal, photos, folder, options->namingScheme, options->dryRun);
        if (options->dryRun) {
            failures += printDryRun(terminal, exporter, photos, folder, options->namingScheme);
            app.quit();
            return;
        }
        writtenBefore = wholeFileWritesCompleted();
        exporter.exportPhotos(
            photos, folder, options->namingScheme, [&] { app.quit(); },
            [&](int number, const QString &, const QString &reason) {
                ++failures;
                progress.interrupt();
                // The path as given, so that two folders' photos of one name are told apart.
                terminal.line(photos[number - 1]->file + u": "_s + reason);
            });
    };
    QObject::connect(&import, &PhotoImport::finished, &app, [&] {
        for (const ImageDetailInfoRef &photo : std::as_const(photos))
            giveTemplate(*photo, options->frame);
        if (options->place)
            addPlaceNames(terminal, photos, places, frameOrPlan);
        else
            frameOrPlan();
    });
    QObject::connect(&exporter, &PhotoExport::progressChanged, &app, [&](int exportNum) {
        if (exportNum >= 0)
            progress.show(exportNum);
    });
    import.importPhotos(photos, ImageUtils::ThumbnailKind::none);
    app.exec();
    progress.finish();
    const QString failed = failures ? u", %1 failed"_s.arg(failures) : QString();
    if (options->dryRun) {
        terminal.line(u"%1 of %2 photos would be framed into %3%4"_s.arg(total - failures)
                          .arg(total)
                          .arg(options->outputDir, failed));
    } else {
        terminal.line(u"%1 of %2 photos framed into %3 in %4 s%5"_s.arg(total - failures)
                          .arg(total)
                          .arg(options->outputDir, QString::number(progress.seconds(), 'f', 1), failed));
    }
    return failures == 0 ? 0 : 1;
}
