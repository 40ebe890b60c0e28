/*
 * Scales byte counts by 1024 and leaves rounding to CommonUtils.
 */
#include "utils/byte_counts.h"

#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

QString trafficLightName(TrafficLight unit)
{
    return unit == TrafficLight::kb ? u"TrafficLight.kb"_s : u"TrafficLight.mb"_s;
}

QString convertBytesToXB(qint64 bytes, TrafficLight unit)
{
    const double kilobytes = double(bytes) / 1024;
    // Megabytes divide a second time: 1572864 bytes are 1536 kilobytes, giving "1.50" in mb.
    return CommonUtils::toFixed(unit == TrafficLight::kb ? kilobytes : kilobytes / 1024, 2);
}
