// Export figures for 24-megapixel photos, as ratios to the floor: a plain
// libvips decode of the same file and re-encode at quality 100.
//   export_bench [fixtures folder] [runs]
// Prints: one export per template with its steps; on one set of 20 photos (10
// with EXIF orientation 6, 10 upright with an Adobe RGB profile), 2 at a time,
// the floor, an ImageMagick one-liner frame and lumora-batch --jobs 2, each run
// as processes, with lumora-batch's peak memory; one upright photo through
// lumora-batch from process start to exit; the import of 20 photos; the
// preview; and the longest stall of the user-interface thread during a
// preview and an export.

// libvips first: its GLib headers use the word "signals", which Qt defines.
#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "extra/native.h"
#include "service/frame_layout.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;

extern char **environ;

namespace {

vips::VImage make24MegapixelImage(const QString &fixtures)
{
    vips::VImage source = vips::VImage::new_from_file(qPrintable(fixtures + u"/photos/Nikon D5000.jpg"_s));
    return source.resize(6000.0 / source.width(), vips::VImage::option()->set("vscale", 4000.0 / source.height()))
        .copy_memory();
}

// The photo as a quality-92 JPEG; orientation > 0 is written into its EXIF,
// a non-empty icc is embedded as its colour profile.
QByteArray encodePhoto(const vips::VImage &image, int orientation = 0, const QByteArray &icc = {})
{
    vips::VImage photo = image.copy();
    photo.set("exif-ifd0-Make", "NIKON CORPORATION");
    photo.set("exif-ifd0-Model", "NIKON D5000");
    photo.set("exif-ifd2-FocalLength", "50/1");
    photo.set("exif-ifd2-FNumber", "28/10");
    photo.set("exif-ifd2-ExposureTime", "1/250");
    photo.set("exif-ifd2-ISOSpeedRatings", "200");
    if (orientation > 0)
        photo.set("orientation", orientation);
    if (!icc.isEmpty())
        vips_image_set_blob_copy(photo.get_image(), VIPS_META_ICC_NAME, icc.constData(), size_t(icc.size()));
    VipsBlob *blob = nullptr;
    photo.jpegsave_buffer(vips::VImage::option()->set("Q", 92)->set("buffer", &blob));
    size_t length = 0;
    const auto *data = static_cast<const char *>(vips_blob_get(blob, &length));
    QByteArray bytes(data, qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// An Adobe RGB (1998) profile made by Little CMS: its primaries, D65 white
// and a gamma of 563/256.
QByteArray adobeRgbProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Adobe RGB (1998) compatible");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double floorSeconds(const QByteArray &photo, int runs)
{
    return medianSeconds(runs, [&] {
        vips::VImage image = vips::VImage::new_from_buffer(photo.constData(), size_t(photo.size()), "");
        VipsBlob *blob = nullptr;
        image.jpegsave_buffer(vips::VImage::option()->set("Q", 100)->set("buffer", &blob));
        vips_area_unref(VIPS_AREA(blob));
    });
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

struct PoolRun {
    double seconds = 0;
    long peakKilobytes = 0; // the largest of any one process
    int failures = 0;
};

pid_t spawnQuiet(const QStringList &arguments)
{
    std::vector<QByteArray> storage;
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

// The peak resident memory of a running process, from /proc. The rusage that
// wait4 reports cannot serve: posix_spawn starts the child on this process's
// memory, so its maximum never falls below this benchmark's own size.
long peakKilobytesOf(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Runs one command per photo, at most `atOnce` at a time: wall time of the
// whole set, and the largest peak of any one process (sampled every 5 ms).
PoolRun runPool(const std::vector<QStringList> &commands, int atOnce)
{
    QElapsedTimer clock;
    clock.start();
    PoolRun run;
    std::map<pid_t, bool> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        while (next < commands.size() && int(running.size()) < atOnce) {
            const pid_t pid = spawnQuiet(commands[next++]);
            if (pid > 0)
                running[pid] = true;
            else
                ++run.failures;
        }
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0)
            break;
        if (ended == 0) {
            for (const auto &[pid, alive] : running)
                run.peakKilobytes = std::max(run.peakKilobytes, peakKilobytesOf(pid));
            usleep(5000);
            continue;
        }
        running.erase(ended);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++run.failures;
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    return run;
}

struct ChildRun {
    double seconds = 0;
    long peakKilobytes = 0;
};

// Runs a program to its end: wall time and its peak resident memory.
ChildRun runChild(const QStringList &arguments)
{
    const PoolRun run = runPool({arguments}, 1);
    return {run.seconds, run.peakKilobytes};
}

// The floor as a process: libvips's own command line decodes the file and
// encodes it again at quality 100.
QStringList floorCommand(const QString &in, const QString &out)
{
    return {u"/usr/bin/vips"_s, u"copy"_s, in, out + u"[Q=100]"_s};
}

// A one-line ImageMagick frame: turned upright, a white band below with two
// lines of text, quality 100.
QStringList imageMagickCommand(const QString &in, const QString &out)
{
    const QString font = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    // clang-format off: one command line, laid out as it reads
    return {u"/usr/bin/convert"_s,
            in,
            u"-auto-orient"_s,
            u"-background"_s,
            u"white"_s,
            u"-gravity"_s,
            u"south"_s,
            u"-splice"_s,
            u"0x540"_s,
            u"-font"_s,
            font,
            u"-fill"_s,
            u"black"_s,
            u"-pointsize"_s,
            u"120"_s,
            u"-annotate"_s,
            u"+0+300"_s,
            u"NIKON D5000"_s,
            u"-pointsize"_s,
            u"90"_s,
            u"-annotate"_s,
            u"+0+120"_s,
            u"50mm f/2.8 1/250s ISO 200"_s,
            u"-quality"_s,
            u"100"_s,
            out};
    // clang-format on
}

// The longest gap between ticks of a 5 ms timer on this thread while work runs.
double longestStallMs(const std::function<void(std::function<void()> done)> &start)
{
    QEventLoop loop;
    QElapsedTimer sinceTick;
    sinceTick.start();
    double longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start(5);
    sinceTick.restart();
    start([&] { loop.quit(); });
    loop.exec();
    return longest;
}

void waitForImport(PhotoService &service, const QStringList &paths)
{
    QEventLoop loop;
    QObject::connect(&service, &PhotoService::importFinished, &loop, &QEventLoop::quit);
    service.loadSelectedFiles(paths);
    loop.exec();
    // The first photo's preview, which the import asks for, is no part of what is measured next.
    while (service.hasRunningWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("cannot start libvips");
    registerApplicationFonts();
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMORA_FIXTURES_DIR);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir work;
    const vips::VImage pixels = make24MegapixelImage(fixtures);
    const QByteArray photo = encodePhoto(pixels);
    const QString photoPath = work.filePath(u"DSC_0001.jpg"_s);
    writeFile(photoPath, photo);
    const int cores = QThread::idealThreadCount();

    const double floor = floorSeconds(photo, runs);
    std::printf("floor (libvips decode + encode Q100, 6000x4000): %.3f s; %d cores\n\n", floor, cores);

    PhotoService service;
    waitForImport(service, {photoPath});
    const ImageDetailInfoRef item = service.imageList().first();
    item->borderSettingInfo.setSelectLogo(u"Nikon"_s);

    const double rotate = medianSeconds(runs, [&] { ImageExTool::autoRotateImage(photo); });
    std::printf("step  autoRotateImage                 %.3f s  %.2fx\n", rotate, rotate / floor);
    for (const QString &key : {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s}) {
        item->templateSettingInfo.setSelectTemplateValue(key);
        item->templateSettingInfo.reset();
        FrameRenderJob job = service.prepareTemplateImage(*item, true);
        const double layout = medianSeconds(runs, [&] { service.prepareTemplateImage(*item, true); });
        const double raster = medianSeconds(
            runs, [&] { _createWatermarkImage(job.items, job.geometry.frameWidth, job.geometry.frameHeight); });
        const double whole = medianSeconds(runs, [&] { service.createTemplateImage(item, true); });
        const double target = key == u"templateGaussianBlur"_s ? 3.0 : 2.5;
        std::printf("%-22s export %.3f s  %.2fx the floor (target <= %.1fx)  [layout %.3f s, raster %.3f s]\n",
                    qPrintable(key), whole, whole / floor, target, layout, raster);
    }

    // One set of 20 photos: 10 with orientation 6 (stored 6000 x 4000, shown
    // 4000 x 6000) and 10 upright with an Adobe RGB profile. Every tool frames
    // the same files, 2 at a time.
    QDir(work.path()).mkdir(u"twenty"_s);
    QStringList twenty;
    {
        const QByteArray turned = encodePhoto(pixels, 6);
        const QByteArray adobe = encodePhoto(pixels, 0, adobeRgbProfile());
        for (int i = 1; i <= 20; ++i) {
            twenty.append(work.filePath(u"twenty/photo_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'))));
            writeFile(twenty.last(), i % 2 ? turned : adobe);
        }
    }
    const QString batch = QCoreApplication::applicationDirPath() + u"/lumora-batch"_s;
    QDir(work.path()).mkdir(u"floor"_s);
    QDir(work.path()).mkdir(u"magick"_s);
    std::vector<QStringList> floorCommands, magickCommands;
    for (const QString &path : twenty) {
        const QString name = QFileInfo(path).fileName();
        floorCommands.push_back(floorCommand(path, work.filePath(u"floor/"_s + name)));
        magickCommands.push_back(imageMagickCommand(path, work.filePath(u"magick/"_s + name)));
    }
    const PoolRun floorSet = runPool(floorCommands, 2);
    const PoolRun magickSet = runPool(magickCommands, 2);
    const ChildRun batchSet = runChild(
        {batch, u"--jobs"_s, u"2"_s, u"--output"_s, work.filePath(u"batch_out"_s), work.filePath(u"twenty"_s)});
    std::printf("\n20 photos of 24 MP (10 orientation 6, 10 upright Adobe RGB), 2 at a time:\n");
    std::printf("  floor (vips copy Q100 per file)   %6.2f s  1.00x%s\n", floorSet.seconds,
                floorSet.failures ? "  (some runs failed)" : "");
    std::printf("  ImageMagick one-liner frame       %6.2f s  %.2fx the floor%s\n", magickSet.seconds,
                magickSet.seconds / floorSet.seconds, magickSet.failures ? "  (some runs failed)" : "");
    std::printf("  lumora-batch --jobs 2             %6.2f s  %.2fx the floor (target <= 2.0x), %.2fx ImageMagick "
                "(target <= 0.5x)\n",
                batchSet.seconds, batchSet.seconds / floorSet.seconds, batchSet.seconds / magickSet.seconds);
    std::printf("  lumora-batch --jobs 2 peak memory %6.0f MB (target <= 600 MB); ImageMagick %.0f MB per process\n",
                batchSet.peakKilobytes / 1024.0, magickSet.peakKilobytes / 1024.0);

    // One upright photo, process start to exit, against the floor run the same way.
    QDir(work.path()).mkdir(u"one"_s);
    writeFile(work.filePath(u"one/DSC_0001.jpg"_s), photo);
    std::vector<double> oneFloor, oneBatch;
    for (int i = 0; i < runs; ++i) {
        oneFloor.push_back(runPool({floorCommand(photoPath, work.filePath(u"one_floor.jpg"_s))}, 1).seconds);
        oneBatch.push_back(
            runChild({batch, u"--output"_s, work.filePath(u"one_out"_s), work.filePath(u"one"_s)}).seconds);
    }
    std::sort(oneFloor.begin(), oneFloor.end());
    std::sort(oneBatch.begin(), oneBatch.end());
    const double oneFloorSeconds = oneFloor[oneFloor.size() / 2], oneBatchSeconds = oneBatch[oneBatch.size() / 2];
    std::printf("one upright photo, process start to exit: lumora-batch %.2f s, floor %.2f s: %.2fx (target <= 2.5x)\n",
                oneBatchSeconds, oneFloorSeconds, oneBatchSeconds / oneFloorSeconds);

    // What a batch holds must not grow with its length: the peak for 40
    // photos stays within a tenth of the peak for 10.
    const auto batchPeakMegabytes = [&](int count, const QString &templateKey) {
        const QString folder = work.filePath(u"batch_%1"_s.arg(count));
        if (QDir().mkpath(folder) && QDir(folder).isEmpty()) {
            for (int i = 1; i <= count; ++i) {
                const QString name = folder + u"/photo_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'));
                ::link(QFile::encodeName(photoPath).constData(), QFile::encodeName(name).constData());
            }
        }
        const ChildRun run = runChild({batch, u"--jobs"_s, u"2"_s, u"--template"_s, templateKey, u"--output"_s,
                                       folder + u"_out"_s, folder});
        return run.peakKilobytes / 1024.0;
    };
    const double peak10 = batchPeakMegabytes(10, u"templateBottomNormal"_s);
    const double peak40 = batchPeakMegabytes(40, u"templateBottomNormal"_s);
    std::printf("lumora-batch --jobs 2 peak memory: 10 photos %.0f MB, 40 photos %.0f MB: %.2fx (target <= 1.10x)\n",
                peak10, peak40, peak40 / peak10);
    std::printf("  the same 40 photos on the blur card: %.0f MB (target <= 600 MB)\n",
                batchPeakMegabytes(40, u"templateGaussianBlur"_s));

    QElapsedTimer importClock;
    importClock.start();
    waitForImport(service, twenty);
    const double import = importClock.nsecsElapsed() / 1e9;
    const double importBudget = 0.3 * 20 * floor / cores;
    std::printf("import of 20 photos, every thumbnail listed: %.2f s; target <= %.2f s (0.3 x 20 x floor / cores): "
                "%.2fx of the budget\n",
                import, importBudget, import / importBudget);

    const ImageDetailInfoRef shown = service.imageList().at(2); // an upright Adobe RGB photo
    service.createTemplateImage(shown);                       // lays the frame out once, as selecting it does
    const double preview = medianSeconds(runs, [&] { service.createTemplateImage(shown); });
    std::printf("preview of a selected photo: %.3f s, %.2fx the floor (target <= 1.5x)\n", preview, preview / floor);

    const double previewStall = longestStallMs(
        [&](std::function<void()> done) { service.setSelectFileIndex(3, [done](ImageDetailInfoRef) { done(); }); });
    service.replaceList(service.imageList().mid(0, 4));
    QDir(work.path()).mkdir(u"stall"_s);
    const double exportStall = longestStallMs([&](std::function<void()> done) {
        service.exportImagesAsync(work.filePath(u"stall"_s), u"filename_no"_s, done);
    });
    std::printf("longest user-interface stall: preview %.0f ms, export of 4 photos %.0f ms (target <= 100 ms)\n",
                previewStall, exportStall);
    return 0;
}
