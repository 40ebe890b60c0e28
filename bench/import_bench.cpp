// The import of 200 camera photos as the window meets it: PhotoService
// reads each photo's metadata (the camera details reader among it) and makes
// its thumbnail on the import's workers, until the last one is listed.
//   import_bench [fixtures folder] [runs]
// Prints the import's median time, and the camera details reader's own time
// for the same 200 photos on one thread: the most the reader can add.

#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "extra/native.h"
#include "service/photo_service.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPhotos = 200;

// 200 names in a folder of their own, each a link to one of the camera
// photos in turn (every name is a photo of its own to the import).
QStringList twoHundredPhotos(const QString &fixtures, const QString &folder)
{
    QStringList cameraPhotos;
    for (const QFileInfo &file : QDir(fixtures + u"/photos"_s).entryInfoList({u"*.jpg"_s, u"*.JPG"_s}, QDir::Files, QDir::Name))
        cameraPhotos.append(file.absoluteFilePath());
    QStringList paths;
    for (int i = 0; i < kPhotos && !cameraPhotos.isEmpty(); ++i) {
        const QString link = u"%1/photo_%2.jpg"_s.arg(folder).arg(i, 3, 10, QChar(u'0'));
        QFile::link(cameraPhotos.at(i % cameraPhotos.size()), link);
        paths.append(link);
    }
    return paths;
}

double importSeconds(const QStringList &paths)
{
    PhotoService service;
    QEventLoop loop;
    QObject::connect(&service, &PhotoService::importFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    service.loadSelectedFiles(paths);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    while (service.hasRunningWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("cannot start libvips");
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMORA_FIXTURES_DIR);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir work;
    const QStringList paths = twoHundredPhotos(fixtures, work.path());

    std::vector<double> imports;
    for (int run = 0; run < runs; ++run)
        imports.push_back(importSeconds(paths));
    std::printf("import of %lld camera photos, every thumbnail listed: %.2f s (median of %d; %d cores)\n",
                static_cast<long long>(paths.size()), median(imports), runs, QThread::idealThreadCount());

    std::vector<double> readers;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                ImageExTool::readCameraDetails(file.readAll());
        }
        readers.push_back(clock.nsecsElapsed() / 1e9);
    }
    const double reader = median(readers);
    std::printf("  the camera details reader alone, one thread, files read included: %.3f s (%.1f%% of the import)\n",
                reader, 100 * reader / median(imports));
    return 0;
}
