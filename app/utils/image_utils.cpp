#include "utils/image_utils.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "extra/native.h"
#include "model/camera_logo_entity.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"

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

std::optional<QByteArray> ImageUtils::getLogoBytesData(const CammeraLogo &logo)
{
    if (!logo.isCustom)
        return logo.imageData;
    QFile file(logo.assetPath);
    if (logo.assetPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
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

ThumbnailResult ImageUtils::processImageThumbnailBytes(const QString &filePath, PhotoBasicEntity entity)
{
    ThumbnailResult result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = u"cannot read the file: "_s + file.errorString();
        return result;
    }
    const QDateTime lastModified = QFileInfo(file).lastModified();
    try {
        const ImageBytes upright = ImageExTool::autoRotateImage(file.readAll());
        if (upright.size() == 0) {
            result.error = u"the image engine cannot decode it (damaged or not a JPEG)"_s;
            return result;
        }
        const CompressImageResult thumbnail = ImageExTool::compressImage(upright.view(), 300, 0, 90);
        entity.initExifData(thumbnail.srcImageInfoMap, lastModified, upright.size(), filePath);
        result.thumbnail = thumbnail.imageBytes;
        result.entity = std::move(entity);
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}
