#include "utils/image_utils.h"

#include <QFile>

#include "model/camera_logo_entity.h"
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
