#pragma once
// Photo records made in the tests: a generated JPEG on disk with camera data,
// imported the way the application imports it.

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>

#include "service/photo_service.h"
#include "test_images.h"
#include "utils/byte_counts.h"
#include "utils/image_utils.h"

namespace frame_test {

inline QByteArray toByteArray(const testing_support::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Writes a width x height JPEG with a few camera fields into dir.
inline QString writeCameraJpeg(const QDir &dir, const QString &name, int width, int height,
                               const std::map<std::string, std::string> &extra = {})
{
    std::map<std::string, std::string> fields = {
        {"exif-ifd0-Make", "Canon"},          {"exif-ifd0-Model", "Canon EOS R5"},
        {"exif-ifd2-LensModel", "RF24-70mm"}, {"exif-ifd2-FocalLength", "50/1"},
        {"exif-ifd2-FNumber", "28/10"},       {"exif-ifd2-ExposureTime", "1/250"},
        {"exif-ifd2-ISOSpeedRatings", "100"}, {"exif-ifd2-DateTimeOriginal", "2023:05:01 12:34:56"},
    };
    for (const auto &[key, value] : extra)
        fields[key] = value;
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(toByteArray(testing_support::makeJpeg(width, height, fields)));
    return path;
}

// A JPEG of random pixels at quality 100: a file several times the size of
// its pixels encoded again at an ordinary quality.
inline QString writeNoisyJpeg(const QDir &dir, const QString &name, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    }
    const QString path = dir.filePath(name);
    image.save(path, "JPEG", 100);
    return path;
}

// A photo record filled by the import's own worker routine, frame settings
// initialised as on selection.
inline ImageDetailInfoRef importedPhoto(const QString &path)
{
    auto photo = std::make_shared<ImageDetailInfo>(path, PhotoBasicEntity(), ImageThumbnail());
    ThumbnailResult result = ImageUtils::processImageThumbnailBytes(path, photo->basicEntity);
    photo->basicEntity = result.entity;
    photo->thumbnail.imageBytes = result.thumbnail;
    photo->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
    photo->borderSettingInfo.initData(photo->basicEntity.showInfoList);
    return photo;
}

inline QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

} // namespace frame_test
