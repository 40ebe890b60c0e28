// Export figures for 24-megapixel photos, as ratios to the floor: a plain
// libvips decode of the same file and re-encode at quality 100.
//   export_bench [fixtures folder] [runs]
// Prints: one export per template with its steps, lumora-batch on 20 photos
// (throughput against one at a time, peak memory), the import of 20 photos,
// and the longest stall of the user-interface thread during a preview and an
// export.

// libvips first: its GLib headers use the word "signals", which Qt defines.
#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "extra/native.h"
#include "service/frame_layout.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;

extern char **environ;

namespace {

QByteArray make24MegapixelPhoto(const QString &fixtures)
{
    vips::VImage source = vips::VImage::new_from_file(qPrintable(fixtures + u"/photos/Nikon D5000.jpg"_s));
    vips::VImage photo =
        source.resize(6000.0 / source.width(), vips::VImage::option()->set("vscale", 4000.0 / source.height())).copy();
    VipsBlob *blob = nullptr;
    photo.jpegsave_buffer(vips::VImage::option()->set("Q", 92)->set("buffer", &blob));
    size_t length = 0;
    const auto *data = static_cast<const char *>(vips_blob_get(blob, &length));
    QByteArray bytes(data, qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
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

struct ChildRun {
    double seconds = 0;
    long peakKilobytes = 0;
};

// Runs a program to its end: wall time and its peak resident memory.
ChildRun runChild(const QStringList &arguments)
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
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakKilobytes = usage.ru_maxrss;
    posix_spawn_file_actions_destroy(&actions);
    return run;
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
    const QByteArray photo = make24MegapixelPhoto(fixtures);
    const QString photoPath = work.filePath(u"DSC_0001.jpg"_s);
    writeFile(photoPath, photo);
    const int cores = QThread::idealThreadCount();

    const double floor = floorSeconds(photo, runs);
    std::printf("floor (libvips decode + encode Q100, 6000x4000): %.3f s; %d cores\n\n", floor, cores);

    PhotoService service;
    service.autoSelectFirstPhoto = false;
    waitForImport(service, {photoPath});
    const ImageDetailInfoRef item = service.imageList.first();
    item->borderSettingInfo.setSelectLogo(u"Nikon"_s);

    const double rotate = medianSeconds(runs, [&] { ImageExTool::autoRotateImage(photo); });
    std::printf("step  autoRotateImage                 %.3f s  %.2fx\n", rotate, rotate / floor);
    for (const QString &key : {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s}) {
        item->templateSettingInfo.setSelectTemplateValue(key);
        item->templateSettingInfo.reset();
        FrameRenderJob job = service.prepareTemplateImage(*item, true);
        const double layout = medianSeconds(runs, [&] { service.prepareTemplateImage(*item, true); });
        const double raster = medianSeconds(runs, [&] {
            _createWatermarkImage(job.items, job.geometry.frameWidth, job.geometry.frameHeight);
        });
        const double whole = medianSeconds(runs, [&] { service.createTemplateImage(item, true); });
        const double target = key == u"templateGaussianBlur"_s ? 4.0 : 3.0;
        std::printf("%-22s export %.3f s  %.2fx the floor (target <= %.0fx)  [layout %.3f s, raster %.3f s]\n",
                    qPrintable(key), whole, whole / floor, target, layout, raster);
    }

    // lumora-batch on 20 photos: one at a time, then as many as there are cores.
    QDir(work.path()).mkdir(u"twenty"_s);
    QStringList twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty.append(work.filePath(u"twenty/photo_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'))));
        writeFile(twenty.last(), photo);
    }
    const QString batch = QCoreApplication::applicationDirPath() + u"/lumora-batch"_s;
    const ChildRun serial = runChild({batch, u"--jobs"_s, u"1"_s, u"--output"_s, work.filePath(u"serial"_s),
                                      work.filePath(u"twenty"_s)});
    const ChildRun parallel = runChild({batch, u"--output"_s, work.filePath(u"parallel"_s), work.filePath(u"twenty"_s)});
    std::printf("\nlumora-batch, 20 photos: one at a time %.1f s, %d at once %.1f s: throughput %.2fx (target >= 1.6x)\n",
                serial.seconds, cores, parallel.seconds, serial.seconds / parallel.seconds);
    std::printf("lumora-batch peak memory: %.0f MB at once, %.0f MB one at a time (target <= 1536 MB)\n",
                parallel.peakKilobytes / 1024.0, serial.peakKilobytes / 1024.0);

    // What a batch holds must not grow with its length: the peak for 40
    // photos stays within a tenth of the peak for 10.
    const auto batchPeakMegabytes = [&](int count) {
        const QString folder = work.filePath(u"batch_%1"_s.arg(count));
        QDir().mkpath(folder);
        for (int i = 1; i <= count; ++i) {
            const QString name = folder + u"/photo_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'));
            ::link(QFile::encodeName(photoPath).constData(), QFile::encodeName(name).constData());
        }
        const ChildRun run = runChild({batch, u"--jobs"_s, u"2"_s, u"--output"_s, folder + u"_out"_s, folder});
        return run.peakKilobytes / 1024.0;
    };
    const double peak10 = batchPeakMegabytes(10);
    const double peak40 = batchPeakMegabytes(40);
    std::printf("lumora-batch --jobs 2 peak memory: 10 photos %.0f MB, 40 photos %.0f MB: %.2fx (target <= 1.10x)\n",
                peak10, peak40, peak40 / peak10);

    QElapsedTimer importClock;
    importClock.start();
    waitForImport(service, twenty);
    const double import = importClock.nsecsElapsed() / 1e9;
    const double importBudget = 1.2 * 20 * floor / cores;
    std::printf("import of 20 photos: %.2f s; target <= %.2f s (1.2 x 20 x floor / cores): %.2fx of the budget\n",
                import, importBudget, import / importBudget);

    service.autoSelectFirstPhoto = true;
    const double previewStall = longestStallMs([&](std::function<void()> done) {
        service.setSelectFileIndex(3, [done](ImageDetailInfoRef) { done(); });
    });
    service.imageList = service.imageList.mid(0, 4);
    QDir(work.path()).mkdir(u"stall"_s);
    const double exportStall = longestStallMs([&](std::function<void()> done) {
        service.exportImagesAsync(work.filePath(u"stall"_s), u"filename_no"_s, done);
    });
    std::printf("longest user-interface stall: preview %.0f ms, export of 4 photos %.0f ms (target <= 250 ms)\n",
                previewStall, exportStall);
    return 0;
}
