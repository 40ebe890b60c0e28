#include "utils/image_utils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTransform>
#include <QMutex>

#include "extra/native.h"
#include "model/camera_logo_entity.h"
#include "model/camera_logo_store.h"
#include "model/my_gear.h"
#include "utils/app_logging.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"
#include "utils/image_encoding.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"ImageUtils"_s};

constexpr int kThumbnailWidth = 300;

// Why a JPEG or HEIF file the engine cannot read fails, in a photographer's
// words: its data is damaged (cut short, written wrongly), with the decoder's
// own reason after it.
QString damagedPhotoReason(const QString &engineReason)
{
    const QString reason = engineReason.trimmed();
    return u"the photo's data is damaged: "_s + (reason.isEmpty() ? u"it cannot be decoded"_s : reason);
}

// How the engine turns the photo upright, from its metadata document: the
// engine reads the EXIF orientation once, for the frame and for this layout
// alike (IFD0's tag of any numeric type; a thumbnail's never turns the photo).
UprightTurn turnOf(const QVariantMap &document)
{
    // By EXIF orientation, 1 to 8.
    static constexpr QImageIOHandler::Transformation kTurns[] = {QImageIOHandler::TransformationNone,
                                                                 QImageIOHandler::TransformationMirror,
                                                                 QImageIOHandler::TransformationRotate180,
                                                                 QImageIOHandler::TransformationFlip,
                                                                 QImageIOHandler::TransformationFlipAndRotate90,
                                                                 QImageIOHandler::TransformationRotate90,
                                                                 QImageIOHandler::TransformationMirrorAndRotate90,
                                                                 QImageIOHandler::TransformationRotate270};
    const int orientation = document.value(u"exif"_s).toMap().value(u"Orientation"_s).toString().toInt();
    return orientation >= 1 && orientation <= 8 ? kTurns[orientation - 1] : QImageIOHandler::TransformationNone;
}

// The metadata document as the upright photo has it: sides in upright
// order, orientation 1, and the software text shortened as turning a photo
// upright shortens it (up to its first parenthesis).
QVariantMap uprightDocument(QVariantMap document, bool swapsSides)
{
    if (swapsSides) {
        for (const auto &[across, down] : {std::pair{u"width"_s, u"height"_s}, std::pair{u"jpegBlockWidth"_s, u"jpegBlockHeight"_s}}) {
            if (!document.contains(across))
                continue;
            const QVariant width = document.value(across);
            document.insert(across, document.value(down));
            document.insert(down, width);
        }
    }
    QVariantMap exif = document.value(u"exif"_s).toMap();
    if (exif.contains(u"Orientation"_s))
        exif.insert(u"Orientation"_s, u"1"_s);
    if (const QString software = exif.value(u"Software"_s).toString(); software.contains(u'('))
        exif.insert(u"Software"_s, software.left(software.indexOf(u'(') + 1));
    document.insert(u"exif"_s, exif);
    return document;
}

// The small image turned upright.
ImageBytes uprightThumbnail(const ImageBytes &jpeg, UprightTurn turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return jpeg;
    return ImageBytes::fromByteArray(encodeJpeg(turnedUpright(decodeImage(jpeg.view(), ImageFormat::jpeg), turn), 90));
}

// Custom logo images as last read, by path: a file is read again only when
// its size or modification time changed, and each refusal is logged once.
class CustomLogoFiles {
public:
    // storedPath as the store records it: relative to the store's folder.
    std::optional<QByteArray> read(const QString &storedPath)
    {
        const bool allowed = CameraLogoStore::isInsideCustomLogoDir(storedPath);
        const QString path = allowed ? CameraLogoStore::resolveStoredPath(storedPath) : storedPath;
        const std::optional<FileStamp> stamp = allowed ? regularFileStamp(path) : std::nullopt;
        QMutexLocker lock(&_lock);
        const auto known = _files.constFind(path);
        if (known != _files.cend() && known->stamp == stamp)
            return known->bytes;
        Entry entry{stamp, std::nullopt};
        if (!allowed) {
            logger.warning(u"Custom logo ignored: its image is not directly inside the custom logo folder: "_s + path);
        } else if (const FileContent file = readRegularFile(path, kMaxLogoFileBytes); file.ok()) {
            entry = {file.stamp, file.bytes};
        } else {
            logger.warning(u"Custom logo image unreadable: "_s + path + u": "_s + file.error);
        }
        _files.insert(path, entry);
        return entry.bytes;
    }

private:
    struct Entry {
        std::optional<FileStamp> stamp;
        std::optional<QByteArray> bytes;
    };
    QMutex _lock;
    QHash<QString, Entry> _files;
};

} // namespace

std::optional<QByteArray> ImageUtils::getLogoBytesData(const CammeraLogo &logo)
{
    if (!logo.isCustom)
        return logo.imageData;
    static CustomLogoFiles files;
    return files.read(logo.assetPath);
}

QByteArray ImageUtils::createEmptyPng(int height, int width)
{
    QElapsedTimer clock;
    clock.start();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QByteArray png = encodePng(image);
    logger.fine(u"Draw empty PNG file take："_s + QString::number(clock.elapsed()) + u" ms"_s);
    return png;
}

FileContent ImageUtils::readPhotoAsStored(const QString &path)
{
    FileContent file = readRegularFile(path, kMaxPhotoFileBytes);
    if (!file.ok()) {
        file.error = u"cannot read the file: "_s + file.error;
        return file;
    }
    const QString format = sniffImageFormat(file.bytes);
    if (format == u"JPEG"_s || format == u"HEIF"_s)
        return file;
    file.bytes.clear();
    file.error = format == u"unknown"_s
                     ? u"not a JPEG or HEIF photo (its content is no image format the program knows)"_s
                     : u"not a JPEG or HEIF photo (its content is %1, which is not framed)"_s.arg(format);
    return file;
}

FileContent ImageUtils::readPhoto(const QString &path)
{
    return _asJpeg(readPhotoAsStored(path));
}

FileContent ImageUtils::_asJpeg(FileContent file)
{
    if (!file.ok() || sniffImageFormat(file.bytes) != u"HEIF"_s)
        return file;
    try {
        QString reason;
        const ImageBytes jpeg = ImageExTool::convertHeifToJpeg(file.bytes, 100, &reason);
        file.bytes = jpeg.toByteArray();
        if (jpeg.isEmpty())
            file.error = u"the HEIF photo cannot be read: "_s + reason;
    } catch (const std::exception &error) {
        file.bytes.clear();
        file.error = u"the HEIF photo cannot be read: "_s + QString::fromUtf8(error.what());
    }
    return file;
}

ThumbnailResult ImageUtils::processImageThumbnailBytes(const QString &filePath, PhotoBasicEntity entity,
                                                       ThumbnailKind thumbnail, const PhotoReading &reading)
{
    try {
        return _readThumbnailAndMetadata(filePath, std::move(entity), thumbnail, reading);
    } catch (const std::exception &error) {
        return {{}, {}, QString::fromUtf8(error.what()), {}};
    } catch (...) {
        return {{}, {}, u"an unexpected error"_s, {}};
    }
}

ThumbnailResult ImageUtils::_readThumbnailAndMetadata(const QString &filePath, PhotoBasicEntity entity,
                                                      ThumbnailKind thumbnail, const PhotoReading &reading)
{
    ThumbnailResult result;
    // Only a thumbnail needs the pixels; the metadata of either format comes from its header.
    const FileContent stored = readPhotoAsStored(filePath);
    const FileContent file = thumbnail == ThumbnailKind::shown ? _asJpeg(stored) : stored;
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    const QDateTime lastModified = QDateTime::fromMSecsSinceEpoch(file.stamp.modifiedNs / 1'000'000);
    // The header's document is all a list without thumbnails needs: the
    // pixels are decoded when the photo is framed.
    const bool isJpeg = sniffImageFormat(file.bytes) == u"JPEG"_s;
    QString reason;
    QVariantMap document = ImageExTool::readMetadataDocument(file.bytes, &reason);
    if (document.isEmpty()) {
        result.error = damagedPhotoReason(reason);
        return result;
    }
    const UprightTurn turn = isJpeg ? turnOf(document) : QImageIOHandler::TransformationNone;
    const bool swapsSides = turn & QImageIOHandler::TransformationRotate90;
    if (thumbnail == ThumbnailKind::shown) {
        // The decoder shrinks the photo while it reads it; only the small image
        // is turned upright. A turned photo is shrunk to the height that
        // becomes the thumbnail's width. A HEIF photo's document already has
        // the upright size.
        CompressImageResult shrunk;
        try {
            shrunk = ImageExTool::compressImage(file.bytes, swapsSides ? 0 : kThumbnailWidth,
                                                swapsSides ? kThumbnailWidth : 0, 90);
        } catch (const EngineTypeError &error) {
            result.error = damagedPhotoReason(QString::fromUtf8(error.what()));
            return result;
        }
        if (shrunk.imageBytes.isEmpty()) {
            result.error = damagedPhotoReason({});
            return result;
        }
        document = shrunk.srcImageInfoMap;
        result.thumbnail = uprightThumbnail(shrunk.imageBytes, turn);
    }
    // The size of the file itself, as it lies on the disk (a HEIF photo's too).
    entity.display = reading.display;
    // Maker notes, XMP and a thermal camera's record fill what the EXIF tags
    // leave out, read from the file as stored (a HEIF photo's JPEG has no XMP).
    document.insert(u"camera"_s, ImageExTool::readCameraDetails(stored.bytes));
    entity.initExifData(uprightDocument(document, swapsSides), lastModified, file.stamp.size, filePath);
    if (reading.gear) {
        reading.gear->applyTo(entity);
        entity.setAndGetOriginShowInfo();
    }
    result.entity = std::move(entity);
    result.stamp = file.stamp;
    result.turn = turn;
    return result;
}
