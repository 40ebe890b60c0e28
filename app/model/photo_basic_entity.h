#pragma once
// The metadata of one photo and its show-info list: the ordered label/value
// items that every metadata text the application shows or draws comes from.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "model/photo_reading.h"

// One show-info item: "Label" (a fixed item key) and "Value" (the display text).
using ShowInfoItem = QMap<QString, QString>;
inline const QString kShowInfoLabel = QStringLiteral("Label");
inline const QString kShowInfoValue = QStringLiteral("Value");
using ShowInfoList = QList<ShowInfoItem>;
// The list is shared: the photo's frame settings hold the same object, so an
// edit written through either holder is seen by both.
using ShowInfoListRef = std::shared_ptr<ShowInfoList>;

ShowInfoItem makeShowInfoItem(const QString &label, const QString &value);

class PhotoBasicEntity {
public:
    QString fileName;
    std::optional<int> width;
    std::optional<int> height;
    // The upright photo's JPEG block (MCU) in pixels: a frame that places the
    // photo on this grid keeps its coded data. Invalid for other formats.
    QSize jpegBlock;
    std::optional<qint64> fileSize;
    std::optional<QDateTime> lastModified;
    std::optional<QMap<QString, QString>> exif;
    std::optional<QString> cameraMake;
    std::optional<QString> cameraModel;
    std::optional<QString> software;
    std::optional<QDateTime> shootDateTime;
    std::optional<bool> flash;
    std::optional<QString> focalLength;
    std::optional<QString> exposureTime;
    std::optional<QString> fNumber;
    std::optional<QString> isoSpeedRatings;
    std::optional<QString> lensMake;
    std::optional<QString> lensModel;
    std::optional<QString> latitude;
    std::optional<QString> longitude;
    std::optional<QString> gpsInfo;
    // The 35 mm-equivalent focal length, a number text ("29"): as the photo
    // states it, else from the focal length and the sensor size; unset when
    // neither is known.
    std::optional<QString> focalLength35mm;
    // The camera body's serial number: EXIF's BodySerialNumber or
    // SerialNumber, else the maker notes'. What a gear entry for one body
    // among several of a model matches.
    std::optional<QString> bodySerialNumber;

    // What the frame shows in place of a recorded value: the maker's brand as
    // photographers write it, and the names the photographer's own gear
    // gives. Unset where the recorded value is shown. Basic Information
    // always shows the recorded values.
    struct ShownNames {
        std::optional<QString> brand;
        std::optional<QString> model;
        std::optional<QString> lens;
        std::optional<QString> focalLength;
        std::optional<QString> fNumber;

        bool operator==(const ShownNames &) const = default;
    };
    ShownNames shown;
    // The focal length and date forms the texts are made with; set before
    // initExifData, kept for setAndGetOriginShowInfo.
    MetadataDisplay display;

    ShowInfoListRef showInfoList = std::make_shared<ShowInfoList>();

    // Fills the fields from the engine's metadata document and the file's facts,
    // then builds a new show-info list. An empty document sets only the file's
    // facts. Never fails: a value that cannot be read leaves its field unset.
    // byteCount is the size of the photo file; without it the list has no
    // file size line.
    void initExifData(const QVariantMap &document, const QDateTime &lastModified, std::optional<qint64> byteCount,
                      const QString &filePath);

    // The date an EXIF date text ("YYYY:MM:DD HH:MM:SS") denotes, in local time;
    // fields out of range roll over. Unset for a short or unreadable text.
    static std::optional<QDateTime> convertToDateTime(const std::optional<QString> &text);

    // Replaces the show-info list by a new one built from the fields (dropping
    // every edit) and returns it. The old list object is left untouched.
    ShowInfoListRef setAndGetOriginShowInfo();

private:
    ShowInfoListRef _getShowInfo() const;

    void _readExposure(const QString &tag);
    // The date as shot: the camera details' (EXIF with its zone and fraction
    // of a second, else XMP's, else a maker's own record), in the photo's
    // own zone when it names one; else EXIF's DateTimeOriginal.
    std::optional<QDateTime> _readShootDateTime(const QVariantMap &shotAt) const;
    // The coordinates' sizes come from the tags, their signs from the
    // references alone (GPSLatitudeRef "S", GPSLongitudeRef "W" make them
    // negative; any other or no reference leaves them positive). A latitude
    // beyond 90 or a longitude beyond 180 degrees is no position.
    void _readLocation(const QString &latitudeTag, const QString &longitudeTag, const QString &latitudeRef = {},
                       const QString &longitudeRef = {});
    std::optional<QString> _tag(const QString &name) const;
};
