#pragma once
// Image and byte-count helpers shared by the models and the services.

#include <QByteArray>
#include <QString>

#include <optional>

class CammeraLogo;

// The unit of a byte-count text.
enum class TrafficLight { kb, mb };

QString trafficLightName(TrafficLight unit); // "TrafficLight.kb"

class ImageUtils {
public:
    // Kilobytes or megabytes with exactly two decimals, rounded half away from
    // zero, no unit: 5242880 bytes in mb give "5.00".
    static QString convertBytesToXB(qint64 bytes, TrafficLight unit);

    // The encoded image of a logo: a built-in entry's asset bytes, or the whole
    // content of a custom entry's file. None when there is nothing to read.
    static std::optional<QByteArray> getLogoBytesData(const CammeraLogo &logo);
};
