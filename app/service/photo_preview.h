#pragma once
// PhotoPreview: the preview of the selected photo. It renders the framed
// photo (or reads the photo as it is, the frame hidden) on a worker, decodes
// it there at the size the view shows, and keeps the last few previews, so
// that the user-interface thread only ever draws pictures that are ready.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "model/image_detail_info.h"
#include "service/frame_render.h"
#include "utils/app_logging.h"

// One preview: the encoded picture at full size and a decoded copy that fits
// the view.
struct PreviewPicture {
    QByteArray bytes; // encoded (JPEG), full resolution, upright once turned by turn
    QSize fullSize;   // upright pixel size of bytes
    QImage viewImage; // the picture shrunk to fit the view, upright
    UprightTurn turn = QImageIOHandler::TransformationNone; // a photo's own; none for a frame
    qsizetype costBytes() const { return bytes.size() + viewImage.sizeInBytes(); }
};

class PhotoPreview : public QObject {
    Q_OBJECT
public:
    // Renders and decodes on pool. Answers reach this object through the
    // application's event loop.
    explicit PhotoPreview(QThreadPool &pool, QObject *parent = nullptr);
    ~PhotoPreview() override;

    // --- what is shown ---
    // The photo the stored preview (or error) belongs to; null when none.
    const ImageDetailInfoRef &photo() const { return _photo; }
    // The encoded preview; none while there is none (or it failed, or only
    // the picture at the view's size is there yet).
    std::optional<QByteArray> bytes() const;
    // Full-size upright pixels of the preview; empty when there is none.
    QSize fullSize() const { return _picture ? _picture->fullSize : QSize(); }
    // The preview decoded at the view's size; null when there is none.
    QImage viewImage() const { return _picture ? _picture->viewImage : QImage(); }
    // Why the photo has no preview; empty while one is shown or on its way.
    const QString &error() const { return _error; }
    // A request for photo is on its way.
    bool isPending(const ImageDetailInfoRef &photo) const { return _pendingPhoto && _pendingPhoto == photo; }

    // The largest size, in device pixels, at which the view shows a whole
    // preview; later previews are decoded to fit it.
    void setViewSize(QSize devicePixels);
    QSize viewSize() const { return _viewSize; }

    // --- requests; each answers through done (on this thread) and `changed` ---
    // The framed photo the job renders. A preview of the same frame kept from
    // before is shown at once; otherwise it is rendered and decoded on a
    // worker. Only the newest request stores its answer.
    void showFramed(const ImageDetailInfoRef &photo, const FrameRenderJob &job, std::function<void()> done);
    // The photo's file as it is (the frame hidden), read and decoded on a worker.
    void showFile(const ImageDetailInfoRef &photo, std::function<void()> done);
    // No preview for photo, only why (error may be empty: no photo at all).
    void showError(const ImageDetailInfoRef &photo, const QString &error);
    // Drops the preview and every answer on its way; keeps the kept previews.
    void clear();
    // Drops the kept previews (the photos they show are gone).
    void clearCache();

    // Decodes `region` (full-size pixels) of the stored preview at scaledSize
    // on a worker; done gets it on receiver's thread, unless the preview
    // changed in the meantime.
    void decodeRegion(QRect region, QSize scaledSize, QObject *receiver,
                      std::function<void(const QImage &)> done) const;

    // Previews kept for going back to a photo: their total size is held
    // below this many bytes (the shown one always stays).
    static constexpr qsizetype kCacheBudgetBytes = 192 * 1024 * 1024;
    int cachedCount() const { return int(_cache.size()); }
    // Previews rendered since start (a kept preview shown again is none).
    int renderCount() const { return _renders; }

signals:
    // The preview of photo changed (a new picture, an error, or none).
    void changed(const ImageDetailInfoRef &photo);

private:
    using PictureRef = std::shared_ptr<const PreviewPicture>;
    struct Answer {
        PictureRef picture;
        QString error;
    };
    // Hands a picture to show before the answer (from the worker).
    using EarlyPicture = std::function<void(const PictureRef &)>;
    using Work = std::function<Answer(const EarlyPicture &)>;
    // Runs work on the pool; its answer (and an early picture) reach this
    // object on its thread.
    void _start(const ImageDetailInfoRef &photo, const QString &cacheKey, Work work, std::function<void()> done);
    void _store(const ImageDetailInfoRef &photo, PictureRef picture, const QString &error);
    void _remember(const QString &key, const PictureRef &picture);

    const Logger _logger{QStringLiteral("PhotoPreview")};
    QThreadPool &_pool;
    ImageDetailInfoRef _photo;
    PictureRef _picture;
    QString _error;
    ImageDetailInfoRef _pendingPhoto;
    quint64 _request = 0;
    // The newest request, read by workers to skip work nobody waits for.
    std::shared_ptr<std::atomic<quint64>> _newestRequest = std::make_shared<std::atomic<quint64>>(0);
    QSize _viewSize{1920, 1200};
    int _renders = 0;
    // Kept previews by what they show, most recently used last.
    QHash<QString, PictureRef> _cache;
    QList<QString> _cacheOrder;
};
