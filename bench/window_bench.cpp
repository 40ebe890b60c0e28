// How the desktop window answers while 24-megapixel photos open: the real
// main window, built as the desktop program builds it, on the offscreen
// platform.
//   window_bench [fixtures folder] [photos]
// Prints the event loop's longest stall (the lateness of a 10 ms timer)
// during the import and during each click on a photo tile; per click the
// time until the tile shows the selection and until the framed preview is
// shown, against that photo's floor (a plain libvips decode of the file and
// an encode at quality 100, measured just before the click); the time to show a photo seen before; the
// processor time used once the import has ended; and the memory held before,
// right after and a second after an export.

// libvips first: its GLib headers use the word "signals", which Qt defines.
#include <vips/vips8>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "lumora_app.h"
#include "main.h"
#include "main_window.h"
#include "service/photo_service.h"
#include "view/home.h"
#include "view/photo_editor.h"
#include "view/photo_list.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A 6000 x 4000 photo with camera EXIF, as a quality-92 JPEG; orientation 6
// for every other one, as a camera held upright writes it.
QByteArray make24MegapixelPhoto(const QString &fixtures, int index)
{
    const QString source = fixtures + (index % 2 ? u"/photos/Nikon D5000.jpg"_s : u"/photos/Issue 266.jpg"_s);
    vips::VImage image = vips::VImage::new_from_file(qPrintable(source));
    image = image.resize(6000.0 / image.width(), vips::VImage::option()->set("vscale", 4000.0 / image.height()))
                .copy_memory();
    image.set("exif-ifd0-Make", "NIKON CORPORATION");
    image.set("exif-ifd0-Model", "NIKON D5000");
    image.set("exif-ifd2-FocalLength", "50/1");
    image.set("exif-ifd2-FNumber", "28/10");
    image.set("exif-ifd2-ExposureTime", "1/250");
    image.set("exif-ifd2-ISOSpeedRatings", "200");
    image.set("orientation", index % 2 ? 6 : 1);
    VipsBlob *blob = nullptr;
    image.jpegsave_buffer(vips::VImage::option()->set("Q", 92)->set("buffer", &blob));
    size_t length = 0;
    const auto *data = static_cast<const char *>(vips_blob_get(blob, &length));
    QByteArray bytes(data, qsizetype(length));
    vips_area_unref(VIPS_AREA(blob)); // matches the blob jpegsave_buffer made
    return bytes;
}

// The floor of a preview: one decode of the file and one encode of as many
// pixels at quality 100.
double floorMs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    vips::VImage image =
        vips::VImage::new_from_file(qPrintable(path), vips::VImage::option()->set("access", "sequential"));
    VipsBlob *blob = nullptr;
    image.jpegsave_buffer(vips::VImage::option()->set("Q", 100)->set("buffer", &blob));
    vips_area_unref(VIPS_AREA(blob)); // matches the blob jpegsave_buffer made
    return clock.nsecsElapsed() / 1e6;
}

// The longest lateness of a 10 ms timer on this thread since the last reset.
class StallMeter {
public:
    StallMeter()
    {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(10);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _sinceTick.nsecsElapsed() / 1e6 - 10);
            _sinceTick.restart();
        });
        _sinceTick.start();
        _ticker.start();
    }
    void reset()
    {
        _longest = 0;
        _sinceTick.restart();
    }
    double longest() const { return std::max(0.0, _longest); }

private:
    QTimer _ticker;
    QElapsedTimer _sinceTick;
    double _longest = 0;
};

// Waits (running the event loop) until done holds; the milliseconds it took,
// or -1 after timeoutMs.
double msUntil(const std::function<bool()> &done, int timeoutMs = 60'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        // Sleeps in the event loop: the bench must not take the processor
        // the window needs.
        QEventLoop pause;
        QTimer::singleShot(1, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return clock.nsecsElapsed() / 1e6;
}

// The framed preview the editor shows now (not a stand-in while it is on
// its way); 0 when none.
qint64 shownPreviewKey(PhotoEditor &editor)
{
    const QGraphicsPixmapItem *picture = editor.previewPicture();
    return picture ? picture->pixmap().cacheKey() : 0;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (VIPS_INIT(argv[0]))
        return 1;
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMORA_FIXTURES_DIR);
    const int count = argc > 2 ? std::max(2, atoi(argv[2])) : 8;

    QTemporaryDir work;
    QStringList paths;
    std::vector<double> floors;
    for (int i = 0; i < count; ++i) {
        const QString path = work.filePath(u"photo%1.jpg"_s.arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(make24MegapixelPhoto(fixtures, i)) < 0)
            return 1;
        file.close();
        paths.append(path);
        floors.push_back(0);
    }

    MainWindow window;
    const PlatformServices services = registerGeneratedPlugins(window);
    const std::unique_ptr<LumoraApp> app = startLumora(window.content(), services);
    window.show();
    QTest::qWait(100);
    PhotoService &service = app->photoService();
    PhotoEditor &editor = *app->homePage()->photoEditor();
    PhotoList &list = *app->homePage()->photoList();

    StallMeter stalls;
    QSignalSpy imported(&service, &PhotoService::importFinished);
    const qint64 before = shownPreviewKey(editor);
    app->openPhotos(paths);
    const double importMs = msUntil([&] { return !imported.isEmpty() && shownPreviewKey(editor) != before; });
    std::printf("import of %d photos of 24 MP, first preview shown: %.0f ms, longest stall %.0f ms\n", count, importMs,
                stalls.longest());

    double longestClickStall = 0;
    double longestSelection = 0;
    double worstRatio = 0;
    for (int round = 0; round < 2; ++round) {
        double longestReturn = 0;
        for (int step = 1; step <= count; ++step) {
            const int index = step % count;
            PhotoTile *tile = list.tiles().value(index);
            if (!tile)
                return 1;
            const qint64 shown = shownPreviewKey(editor);
            // The floor under the same load as the click that follows.
            if (round == 0)
                floors[size_t(index)] = floorMs(paths[index]);
            QTest::qWait(200); // the window idle between clicks
            stalls.reset();
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(tile, Qt::LeftButton);
            double selectedMs = -1;
            msUntil([&] {
                if (selectedMs < 0 && tile->isSelectedTile())
                    selectedMs = clock.nsecsElapsed() / 1e6;
                const qint64 now = shownPreviewKey(editor);
                return selectedMs >= 0 && now != 0 && now != shown && !service.isLoading();
            });
            // From before the click: its own handling counts too.
            const double previewMs = clock.nsecsElapsed() / 1e6;
            QTest::qWait(50); // anything the preview still does afterwards
            const double stall = stalls.longest();
            longestClickStall = std::max(longestClickStall, stall);
            if (round == 0) {
                longestSelection = std::max(longestSelection, selectedMs);
                const double ratio = previewMs / floors[size_t(index)];
                worstRatio = std::max(worstRatio, ratio);
                std::printf("click photo %d: selection %.0f ms, preview %.0f ms (floor %.0f ms, %.2fx), longest "
                            "stall %.0f ms\n",
                            index, selectedMs, previewMs, floors[size_t(index)], ratio, stall);
            } else {
                longestReturn = std::max(longestReturn, previewMs);
                std::printf("back to photo %d: preview %.0f ms, longest stall %.0f ms\n", index, previewMs, stall);
            }
        }
        if (round == 1)
            std::printf("returning to a photo seen: longest %.0f ms (target <= 100 ms)\n", longestReturn);
    }
    std::printf("clicks: longest stall %.0f ms (target <= 50 ms), longest selection %.0f ms (target <= 50 ms), "
                "preview at worst %.2fx its floor (target <= 1.5x)\n",
                longestClickStall, longestSelection, worstRatio);

    // Nothing keeps working once the import and the previews have ended.
    QTest::qWait(300);
    const double cpuBefore = processorSeconds();
    QTest::qWait(2000);
    std::printf("processor time in 2 s idle after the import: %.0f ms\n", (processorSeconds() - cpuBefore) * 1000);

    const double rssBefore = residentMb();
    QSignalSpy exported(&service, &PhotoService::exportEnded);
    service.exportImagesAsync(work.path(), u"filename_no"_s, {});
    msUntil([&] { return !exported.isEmpty(); }, 300'000);
    const double rssEnd = residentMb();
    QTest::qWait(1000);
    std::printf("memory held: %.0f MB before an export of %d photos, %.0f MB at its end, %.0f MB a second later\n",
                rssBefore, count, rssEnd, residentMb());
    service.shutdown();
    return 0;
}
