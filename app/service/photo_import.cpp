/*
 * Fans a list of photos out to a thread pool, one task for each, and takes every answer back
 * through _takeAnswer(), which fills the record, derives its frame texts and emits the signals.
 * Progress is the count _answered against the length of _photos; the import has ended when the two
 * meet. Each task carries the generation it was started under, and abandon() and shutdown() raise
 * that counter, so that answers still under way are ignored.
 */
#include "service/photo_import.h"

#include <QDateTime>
#include <QThread>

#include <climits>

#include "service/pool_task.h"

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kProgressEvery = 5;
}

PhotoImport::PhotoImport(QObject *parent) : QObject(parent) {}

int PhotoImport::poolSize(int processors)
{
    // Integer division: 16 processors give 5 workers, and up to 8 give the floor of 2.
    return std::max(2, processors / 3);
}

void PhotoImport::importPhotos(const QList<ImageDetailInfoRef> &photos, ImageUtils::ThumbnailKind thumbnails)
{
    if (_shutDown) {
        _logger.warning(u"Import refused: the service is shut down"_s);
        return;
    }
    if (photos.isEmpty())
        return;
    // Adding to a running import keeps its count and start time, so the time logged at the end
    // covers both batches.
    if (!isRunning()) {
        _photos.clear();
        _answered = 0;
        _startMs = QDateTime::currentMSecsSinceEpoch();
    }
    const int workers = std::min(poolSize(QThread::idealThreadCount()), _workerLimit.value_or(INT_MAX));
    _pool.setMaxThreadCount(workers);
    _logger.fine(u"compressImageForThumbnail() begin pool size："_s + QString::number(workers));
    for (const ImageDetailInfoRef &photo : photos) {
        _photos.append(photo);
        const QString file = photo->file;
        const PhotoBasicEntity entity = photo->basicEntity;
        runInPool(
            _pool, this,
            [file, entity, thumbnails, reading = _reading] {
                return ImageUtils::processImageThumbnailBytes(file, entity, thumbnails, reading);
            },
            [this, generation = _generation, photo](const ThumbnailResult &answer) {
                _takeAnswer(generation, photo, answer);
            });
    }
    _logger.fine(u"%1 images were added to the pool"_s.arg(photos.size()));
}

void PhotoImport::abandon()
{
    ++_generation;
    _pool.clear();
    _photos.clear();
    _answered = 0;
}

void PhotoImport::_takeAnswer(int generation, const ImageDetailInfoRef &photo, const ThumbnailResult &answer)
{
    // Must come before the count: an abandoned photo is no longer in _photos, and counting it
    // would end a later import early.
    if (generation != _generation)
        return;
    ++_answered;
    if (answer.error.isEmpty()) {
        photo->thumbnail.imageBytes = answer.thumbnail;
        photo->basicEntity = answer.entity;
        photo->importedStamp = answer.stamp;
        photo->uprightTurn = answer.turn;
    } else {
        photo->loadError = answer.error;
        _logger.warning(u"Cannot import "_s + photo->file + u": "_s + answer.error);
    }
    photo->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
    photo->borderSettingInfo.initData(photo->basicEntity.showInfoList);
    emit photoImported(photo);
    const bool last = !isRunning();
    // With 12 photos this fires at 5, 10 and 12.
    if (_answered % kProgressEvery == 0 || last)
        emit progressed(int(_answered), int(_photos.size()));
    if (last) {
        const double seconds = (QDateTime::currentMSecsSinceEpoch() - _startMs) / 1000.0;
        _logger.fine(u"%1 images processed, total time: %2 s"_s.arg(_photos.size()).arg(seconds, 0, 'f', 2));
        emit finished();
    }
}

bool PhotoImport::shutdown(int timeoutMs)
{
    _shutDown = true;
    // Reads already running still finish, but _takeAnswer() ignores what they bring.
    ++_generation;
    _pool.clear();
    return _pool.waitForDone(timeoutMs);
}
