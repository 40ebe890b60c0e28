#pragma once
// Image and byte-count helpers shared by the models and the services.

#include <QByteArray>
#include <QString>

#include <optional>

#include "extra/image_bytes.h"
#include "utils/file_access.h"
#include "model/photo_basic_entity.h"

class CammeraLogo;

// What the import makes of one photo: its thumbnail and filled metadata, or
// the reason it could not.
struct ThumbnailResult {
    std::optional<ImageBytes> thumbnail;
    PhotoBasicEntity entity;
    QString error;
    FileStamp stamp; // of the file as it was read
};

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

    // Reads a photo file as JPEG bytes: JPEG content as it is, HEIF or HEIC
    // content turned into an upright JPEG of quality 100 by the engine (the
    // container's rotation applied once, EXIF and colour profile kept). Any
    // other content, or a file that cannot be read, gives an error. Safe on
    // any thread; never throws.
    static FileContent readPhoto(const QString &path);

    // Runs in an import worker: reads the photo, turns it upright, makes a
    // 300-pixel-wide thumbnail and fills a copy of the entity from the
    // metadata. Never throws.
    static ThumbnailResult processImageThumbnailBytes(const QString &filePath, PhotoBasicEntity entity);

    // A fully transparent PNG; note the order: height first.
    static QByteArray createEmptyPng(int height, int width);

private:
    static ThumbnailResult _readThumbnailAndMetadata(const QString &filePath, PhotoBasicEntity entity);
};
