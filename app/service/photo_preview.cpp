#include "service/photo_preview.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <exception>

#include "service/pool_task.h"
#include "utils/image_decoding.h"
#include "utils/image_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString stampKey(const std::optional<FileStamp> &stamp)
{
    if (!stamp)
        return u"-"_s;
    return u"%1:%2:%3:%4"_s.arg(stamp->device).arg(stamp->inode).arg(stamp->size).arg(stamp->modifiedNs);
}

// What a framed preview shows depends on the file and the frame's geometry
// alone (its places, background, card and shade): the items are drawn by the
// view, never into a preview.
QString geometryText(const FrameGeometry &g)
{
    QStringList numbers;
    for (const int value : {int(g.frameTemplate), g.photoWidth, g.photoHeight, g.barHeight, g.border, g.blurTop,
                            g.blurBand, g.frameWidth, g.frameHeight, g.photoX, g.photoY, g.bandTop, g.bandHeight,
                            int(g.background.rgba()), g.cornerRadius, g.shadowBlur, int(g.textsOverPhoto)})
        numbers.append(QString::number(value));
    numbers.append(QString::number(g.backgroundBlur, 'g', 17));
    return numbers.join(u',');
}

// Runs on a worker: a white band or border frame (never the blur card) drawn
// to fit viewSize, from the photo decoded at that size; null when the photo
// cannot be read as it was imported.
QImage plainFrameToFit(const FrameRenderJob &job, QSize viewSize)
{
    const FrameGeometry &g = job.geometry;
    if (g.frameWidth <= 0 || g.frameHeight <= 0 || g.photoWidth <= 0 || g.photoHeight <= 0)
        return {};
    // As stored: a HEIF photo is not converted twice, it waits for its frame.
    const FileContent file = ImageUtils::readPhotoAsStored(job.filePath);
    if (!file.ok() || (job.expectedStamp && file.stamp != *job.expectedStamp) ||
        sniffImageFormat(file.bytes) != u"JPEG"_s)
        return {};
    const QSize frame = QSize(g.frameWidth, g.frameHeight).scaled(viewSize, Qt::KeepAspectRatio);
    const double scale = std::min(1.0, double(frame.width()) / g.frameWidth);
    const QRectF photoRect(g.photoX * scale, g.photoY * scale, g.photoWidth * scale, g.photoHeight * scale);
    const QImage photo = decodeUprightImageToFit(file.bytes, ImageFormat::jpeg, photoRect.size().toSize(), job.turn);
    if (photo.isNull())
        return {};
    QImage canvas(qMax(1, qRound(g.frameWidth * scale)), qMax(1, qRound(g.frameHeight * scale)), QImage::Format_RGB32);
    canvas.fill(g.background);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(photoRect, photo);
    if (const std::optional<QRect> shade = shadeArea(g)) {
        painter.scale(scale, scale);
        paintShade(painter, *shade);
    }
    return canvas;
}

// Runs on a worker: the encoded picture with its full size and a copy
// decoded to fit viewSize, turned upright as turn says.
std::shared_ptr<const PreviewPicture> pictureOf(QByteArray bytes, QSize viewSize,
                                                UprightTurn turn = QImageIOHandler::TransformationNone)
{
    auto picture = std::make_shared<PreviewPicture>();
    picture->turn = turn;
    picture->fullSize = decodedUprightSize(bytes, ImageFormat::jpeg, turn);
    picture->viewImage = decodeUprightImageToFit(bytes, ImageFormat::jpeg, viewSize, turn);
    if (picture->viewImage.isNull())
        throw FrameRenderError("the preview could not be decoded");
    picture->bytes = std::move(bytes);
    return picture;
}

} // namespace

PhotoPreview::PhotoPreview(QThreadPool &pool, QObject *parent) : QObject(parent), _pool(pool)
{
}

PhotoPreview::~PhotoPreview()
{
    // Workers still running find their request superseded and answer nobody.
    ++*_newestRequest;
}

std::optional<QByteArray> PhotoPreview::bytes() const
{
    if (!_picture || _picture->bytes.isEmpty())
        return std::nullopt;
    return _picture->bytes;
}

void PhotoPreview::setViewSize(QSize devicePixels)
{
    if (!devicePixels.isEmpty())
        _viewSize = devicePixels;
}

void PhotoPreview::showFramed(const ImageDetailInfoRef &photo, const FrameRenderJob &job, std::function<void()> done)
{
    const QString key =
        u"framed|"_s + job.filePath + u'|' + stampKey(job.expectedStamp) + u'|' + geometryText(job.geometry);
    const QSize viewSize = _viewSize;
    _start(
        photo, key,
        [job, viewSize](const EarlyPicture &early) -> Answer {
            try {
                // A white band or border around the photo is drawn at the
                // view's size from the photo shrunk while it decodes, and
                // shown while the full-size frame is made.
                const QImage shown =
                    job.geometry.frameTemplate == FrameTemplate::blur ? QImage() : plainFrameToFit(job, viewSize);
                if (!shown.isNull())
                    early(std::make_shared<PreviewPicture>(
                        PreviewPicture{{}, QSize(job.geometry.frameWidth, job.geometry.frameHeight), shown}));
                // Turning a photo's JPEG blocks without loss costs several
                // times one decode and one encode, which is all a preview
                // needs; the export keeps the lossless turn.
                FrameRenderJob previewJob = job;
                previewJob.reencode = job.reencode || job.turn != QImageIOHandler::TransformationNone;
                QByteArray framed = renderFrame(previewJob).toByteArray();
                if (shown.isNull())
                    return {pictureOf(std::move(framed), viewSize), {}};
                return {std::make_shared<PreviewPicture>(PreviewPicture{
                            std::move(framed), QSize(job.geometry.frameWidth, job.geometry.frameHeight), shown}),
                        {}};
            } catch (...) {
                return {nullptr, failureReason(std::current_exception())};
            }
        },
        std::move(done));
}

void PhotoPreview::showFile(const ImageDetailInfoRef &photo, std::function<void()> done)
{
    const QString file = photo->file;
    const QString key = u"file|"_s + file + u'|' + stampKey(photo->importedStamp);
    const QSize viewSize = _viewSize;
    const UprightTurn turn = photo->uprightTurn;
    _start(
        photo, key,
        [file, viewSize, turn](const EarlyPicture &) -> Answer {
            FileContent content = ImageUtils::readPhoto(file);
            if (!content.ok())
                return {nullptr, content.error};
            try {
                return {pictureOf(std::move(content.bytes), viewSize, turn), {}};
            } catch (...) {
                return {nullptr, failureReason(std::current_exception())};
            }
        },
        std::move(done));
}

void PhotoPreview::_start(const ImageDetailInfoRef &photo, const QString &cacheKey, Work work,
                          std::function<void()> done)
{
    const quint64 request = ++_request;
    *_newestRequest = request;
    if (const PictureRef kept = _cache.value(cacheKey)) {
        _remember(cacheKey, kept);
        _pendingPhoto = nullptr;
        _store(photo, kept, {});
        if (done)
            done();
        return;
    }
    _pendingPhoto = photo;
    ++_renders;
    const std::shared_ptr<std::atomic<quint64>> newest = _newestRequest;
    QPointer<PhotoPreview> self(this);
    _pool.start([self, newest, request, photo, cacheKey, work = std::move(work), done = std::move(done)] {
        // Shown while the request is the newest, until its answer comes.
        const EarlyPicture early = [self, request, photo](const PictureRef &picture) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, request, photo, picture] {
                    if (self && request == self->_request)
                        self->_store(photo, picture, {});
                },
                Qt::QueuedConnection);
        };
        // A request superseded before it started is not worked on.
        const Answer answer = *newest == request ? work(early) : Answer{};
        // Posted to the application, which outlives this object, and checked
        // there: the preview may be gone by the time the answer arrives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, request, photo, cacheKey, answer, done] {
                if (!self)
                    return;
                if (answer.picture)
                    self->_remember(cacheKey, answer.picture);
                // A newer request (another photo, a template change) supersedes this one.
                if (request == self->_request) {
                    self->_pendingPhoto = nullptr;
                    if (!answer.error.isEmpty())
                        self->_logger.warning(u"No preview for "_s + photo->file + u": "_s + answer.error);
                    self->_store(photo, answer.picture, answer.error);
                }
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void PhotoPreview::_store(const ImageDetailInfoRef &photo, PictureRef picture, const QString &error)
{
    _photo = photo;
    _picture = std::move(picture);
    _error = error;
    emit changed(photo);
}

void PhotoPreview::showError(const ImageDetailInfoRef &photo, const QString &error)
{
    // Any answer still on its way is older than this.
    *_newestRequest = ++_request;
    _pendingPhoto = nullptr;
    _store(photo, nullptr, error);
}

void PhotoPreview::clear()
{
    showError(nullptr, {});
}

void PhotoPreview::clearCache()
{
    _cache.clear();
    _cacheOrder.clear();
}

void PhotoPreview::_remember(const QString &key, const PictureRef &picture)
{
    _cacheOrder.removeAll(key);
    _cacheOrder.append(key);
    _cache.insert(key, picture);
    qsizetype total = 0;
    for (const PictureRef &kept : std::as_const(_cache))
        total += kept->costBytes();
    // The oldest go first; the newest stays whatever its size.
    while (total > kCacheBudgetBytes && _cacheOrder.size() > 1) {
        const PictureRef oldest = _cache.take(_cacheOrder.takeFirst());
        total -= oldest->costBytes();
    }
}

void PhotoPreview::decodeRegion(QRect region, QSize scaledSize, QObject *receiver,
                                std::function<void(const QImage &)> done) const
{
    if (!_picture)
        return;
    const PictureRef picture = _picture;
    QPointer<const PhotoPreview> self(this);
    QPointer<QObject> target(receiver);
    _pool.start([self, target, picture, region, scaledSize, done = std::move(done)] {
        const QImage image = decodeUprightRegion(picture->bytes, ImageFormat::jpeg, region, scaledSize, picture->turn);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, target, picture, image, done] {
                // Only for the picture still shown, to a receiver still there.
                if (self && target && self->_picture == picture)
                    done(image);
            },
            Qt::QueuedConnection);
    });
}
