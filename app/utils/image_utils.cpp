#include "utils/image_utils.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>

#include "extra/native.h"
#include "model/camera_logo_entity.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"

using namespace Qt::Literals::StringLiterals;

QString trafficLightName(TrafficLight unit)
{
    return unit == TrafficLight::kb ? u"TrafficLight.kb"_s : u"TrafficLight.mb"_s;
}

QString ImageUtils::convertBytesToXB(qint64 bytes, TrafficLight unit)
{
    const double kilobytes = double(bytes) / 1024;
    return CommonUtils::toFixed(unit == TrafficLight::kb ? kilobytes : kilobytes / 1024, 2);
}

namespace {

// Custom logo images as last read, by path: a file is read again only when
// its size or modification time changed, and each refusal is logged once.
class CustomLogoFiles {
public:
    std::optional<QByteArray> read(const QString &path)
    {
        const bool allowed = CommonUtils::isInsideCustomLogoDir(path);
        const std::optional<FileStamp> stamp = allowed ? regularFileStamp(path) : std::nullopt;
        QMutexLocker lock(&_lock);
        const auto known = _files.constFind(path);
        if (known != _files.cend() && known->stamp == stamp)
            return known->bytes;
        Entry entry{stamp, std::nullopt};
        if (!allowed) {
            _logger.warning(u"Custom logo ignored: its image is not directly inside the custom logo folder: "_s + path);
        } else if (const FileContent file = readRegularFile(path, kMaxLogoFileBytes); file.ok()) {
            entry = {file.stamp, file.bytes};
        } else {
            _logger.warning(u"Custom logo image unreadable: "_s + path + u": "_s + file.error);
        }
        _files.insert(path, entry);
        return entry.bytes;
    }

private:
    struct Entry {
        std::optional<FileStamp> stamp;
        std::optional<QByteArray> bytes;
    };
    const Logger _logger{u"ImageUtils"_s};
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
    static const Logger logger(u"ImageUtils"_s);
    QElapsedTimer clock;
    clock.start();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    logger.fine(u"Draw empty PNG file take："_s + QString::number(clock.elapsed()) + u" ms"_s);
    return png;
}

FileContent ImageUtils::readPhoto(const QString &path)
{
    FileContent file = readRegularFile(path, kMaxPhotoFileBytes);
    if (!file.ok()) {
        file.error = u"cannot read the file: "_s + file.error;
        return file;
    }
    const QString format = sniffImageFormat(file.bytes);
    if (format == u"JPEG"_s)
        return file;
    if (format == u"HEIF"_s) {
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
    file.bytes.clear();
    file.error = format == u"unknown"_s
                     ? u"not a JPEG or HEIF photo (its content is no image format the program knows)"_s
                     : u"not a JPEG or HEIF photo (its content is %1, which is not framed)"_s.arg(format);
    return file;
}

ThumbnailResult ImageUtils::processImageThumbnailBytes(const QString &filePath, PhotoBasicEntity entity)
{
    try {
        return _readThumbnailAndMetadata(filePath, std::move(entity));
    } catch (const std::exception &error) {
        return {{}, {}, QString::fromUtf8(error.what()), {}};
    } catch (...) {
        return {{}, {}, u"an unexpected error"_s, {}};
    }
}

ThumbnailResult ImageUtils::_readThumbnailAndMetadata(const QString &filePath, PhotoBasicEntity entity)
{
    ThumbnailResult result;
    const FileContent file = readPhoto(filePath);
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    const QDateTime lastModified = QDateTime::fromMSecsSinceEpoch(file.stamp.modifiedNs / 1'000'000);
    const ImageBytes upright = ImageExTool::autoRotateImage(file.bytes);
    if (upright.size() == 0) {
        result.error = u"the image engine cannot decode it (damaged or not a JPEG)"_s;
        return result;
    }
    const CompressImageResult thumbnail = ImageExTool::compressImage(upright.view(), 300, 0, 90);
    entity.initExifData(thumbnail.srcImageInfoMap, lastModified, upright.size(), filePath);
    result.thumbnail = thumbnail.imageBytes;
    result.entity = std::move(entity);
    result.stamp = file.stamp;
    return result;
}
