#pragma once
// Byte counts as the interface writes them.

#include <QString>

// The unit of a byte-count text.
enum class TrafficLight { kb, mb };

QString trafficLightName(TrafficLight unit); // "TrafficLight.kb"

// Kilobytes or megabytes with exactly two decimals, rounded half away from
// zero, no unit: 5242880 bytes in mb give "5.00".
QString convertBytesToXB(qint64 bytes, TrafficLight unit);
