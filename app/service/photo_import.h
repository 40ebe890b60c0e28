#pragma once
// PhotoImport reads the metadata (and, when asked, a thumbnail) of photos in
// the background and puts the answers into their records on the thread that
// owns them. The desktop program and the batch program import through it.

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <optional>

#include "model/image_detail_info.h"
#include "model/photo_reading.h"
#include "utils/app_logging.h"
#include "utils/image_utils.h"

class PhotoImport : public QObject {
    Q_OBJECT
public:
    explicit PhotoImport(QObject *parent = nullptr);

    // Starts reading the photos; photos of an import still running stay in
    // it, so `finished` comes once every photo of both has answered. Workers
    // get copies; each answer fills its record (metadata, thumbnail when
    // thumbnails are made, the frame texts it derives) on this thread.
    void importPhotos(const QList<ImageDetailInfoRef> &photos, ImageUtils::ThumbnailKind thumbnails);
    // Drops the answers of every photo still being read (their records are
    // no longer shown) and forgets the import.
    void abandon();

    bool isRunning() const { return _answered < _photos.size(); }
    // Photos answered and photos asked for, in the import running or last run.
    int answeredCount() const { return int(_answered); }
    int photoCount() const { return int(_photos.size()); }
    const QList<ImageDetailInfoRef> &photos() const { return _photos; }

    // Workers running at once: max(2, processors / 3), at most the limit.
    static int poolSize(int processors);
    void setWorkerLimit(int count) { _workerLimit = std::max(1, count); }
    // How the photos imported from now on make their texts (an import
    // already running keeps what it started with).
    void setReading(PhotoReading reading) { _reading = std::move(reading); }
    const PhotoReading &reading() const { return _reading; }

    // Stops accepting work, drops queued reads and waits up to timeoutMs
    // for running ones; true when none is left running.
    bool shutdown(int timeoutMs);
    bool hasRunningWorkers() const { return _pool.activeThreadCount() > 0; }

signals:
    // One photo's record has its answer (an error in its loadError).
    void photoImported(const ImageDetailInfoRef &photo);
    // Every few answers, and with the last one.
    void progressed(int answered, int total);
    // Every photo asked for has answered.
    void finished();

private:
    void _takeAnswer(int generation, const ImageDetailInfoRef &photo, const ThumbnailResult &answer);

    const Logger _logger{QStringLiteral("PhotoImport")};
    QThreadPool _pool;
    QList<ImageDetailInfoRef> _photos;
    qsizetype _answered = 0;
    int _generation = 0; // answers of an abandoned import carry an older one
    std::optional<int> _workerLimit;
    qint64 _startMs = 0;
    PhotoReading _reading;
    bool _shutDown = false;
};
