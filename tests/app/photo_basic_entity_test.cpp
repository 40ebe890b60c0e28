// The photo metadata entity: fields and show-info lists from metadata
// documents, the date and fraction rules, and real photos through the engine.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <ctime>

#include "extra/native.h"
#include "model/photo_basic_entity.h"
#include "test_images.h"
#include "utils/byte_counts.h"
#include "utils/common_utils.h"
#include "utils/image_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Built without a zone, so it is local time, and the lists below can expect the same text,
// 2024-03-09 08:07:06, on a machine in another time zone.
const QDateTime kModified(QDate(2024, 3, 9), QTime(8, 7, 6));

// Wraps the given tags in a 6000x4000 document and runs it through initExifData. The size, 5242880
// bytes, is exactly 5 * 1024 * 1024 and so shows as "5.00 MB". With no tags the "exif" key is left
// out altogether rather than inserted as an empty map.
PhotoBasicEntity entityFrom(const QVariantMap &exif, const QString &path = u"/photos/DSC_0001.JPG"_s)
{
    PhotoBasicEntity entity;
    QVariantMap document{{u"width"_s, 6000}, {u"height"_s, 4000}, {u"format"_s, u"jpeg"_s}};
    if (!exif.isEmpty())
        document.insert(u"exif"_s, exif);
    entity.initExifData(document, kModified, 5242880, path);
    return entity;
}

// Returns the value of the first item with this label. The "<absent>" marker keeps an item that is
// missing from the list apart from one that is listed with an empty text; the location tests
// depend on that difference.
QString showValue(const PhotoBasicEntity &entity, const QString &label)
{
    for (const ShowInfoItem &item : *entity.showInfoList) {
        if (item.value(u"Label"_s) == label)
            return item.value(u"Value"_s);
    }
    return u"<absent>"_s;
}

// Keeps the list's order, so comparing two results checks the sequence of the items as well as
// their presence.
QStringList labelsOf(const ShowInfoList &list)
{
    QStringList labels;
    for (const ShowInfoItem &item : list)
        labels.append(item.value(u"Label"_s));
    return labels;
}

// Builds the items with makeShowInfoItem, so a whole list can be compared at once: a missing,
// extra or reordered item fails just as a wrong value does.
ShowInfoList expectedList(const QList<QPair<QString, QString>> &items)
{
    ShowInfoList list;
    for (const auto &[label, value] : items)
        list.append(makeShowInfoItem(label, value));
    return list;
}

// A missing value is an empty text, without its unit (issue 26, item 17).
TEST(PhotoBasicEntityTest, ADocumentWithoutExifGivesTheEmptyForms)
{
    PhotoBasicEntity entity;
    // 3456789 / 1048576 is 3.2966, hence the "3.30 MB" below. The folder name has a space to show
    // that the file name is cut from the path correctly.
    entity.initExifData({{u"width"_s, 640}, {u"height"_s, 480}, {u"format"_s, u"jpeg"_s}}, kModified, 3456789,
                        u"/tmp/a b/photo.jpeg"_s);
    // The list is not merely blank: the flash reads "close" without a Flash tag, lensModel is
    // listed with an empty text, and lensMake and gpsInfo have no item at all.
    EXPECT_EQ(*entity.showInfoList, expectedList({
                                        {u"fileName"_s, u"photo.jpeg"_s},
                                        {u"fileSize"_s, u"3.30 MB"_s},
                                        {u"lastModified"_s, u"2024-03-09 08:07:06"_s},
                                        {u"imageSize"_s, u"640x480"_s},
                                        {u"cameraMake"_s, {}},
                                        {u"cameraBrand"_s, {}},
                                        {u"cameraModel"_s, {}},
                                        {u"software"_s, {}},
                                        {u"shootDateTime"_s, {}},
                                        {u"flashLight"_s, u"close"_s},
                                        {u"focalLength"_s, {}},
                                        {u"exposureTime"_s, {}},
                                        {u"fNumber"_s, {}},
                                        {u"isoSpeed"_s, {}},
                                        {u"lensModel"_s, {}},
                                    }));
}

TEST(PhotoBasicEntityTest, AFullDocumentGivesEveryItemInOrder)
{
    // LensMake is present but empty, and that is enough for its item to be listed, unlike in the
    // document without exif. The coordinates are degrees, minutes and seconds: 31 + 14/60 +
    // 23.45/3600 = 31.239847222 and 121 + 28/60 + 1.5/3600 = 121.467083333.
    const PhotoBasicEntity entity = entityFrom({
        {u"Make"_s, u"NIKON CORPORATION"_s},
        {u"Model"_s, u"NIKON D750"_s},
        {u"Software"_s, u"Ver.1.10"_s},
        {u"DateTimeOriginal"_s, u"2023:05:01 12:34:56"_s},
        {u"Flash"_s, u"16"_s},
        {u"FocalLength"_s, u"245/10"_s},
        {u"ExposureTime"_s, u"1/250"_s},
        {u"FNumber"_s, u"28/10"_s},
        {u"ISOSpeedRatings"_s, u"400"_s},
        {u"LensMake"_s, u""_s},
        {u"LensModel"_s, u"24.0-70.0 mm f/2.8"_s},
        {u"GPSLatitude"_s, u"31/1 14/1 2345/100"_s},
        {u"GPSLongitude"_s, u"121/1 28/1 3/2"_s},
    });
    EXPECT_EQ(*entity.showInfoList, expectedList({
                                        {u"fileName"_s, u"DSC_0001.JPG"_s},
                                        {u"fileSize"_s, u"5.00 MB"_s},
                                        {u"lastModified"_s, u"2024-03-09 08:07:06"_s},
                                        {u"imageSize"_s, u"6000x4000"_s},
                                        {u"cameraMake"_s, u"NIKON CORPORATION"_s},
                                        {u"cameraBrand"_s, u"Nikon"_s}, // the brand, not the legal name
                                        {u"cameraModel"_s, u"NIKON D750"_s},
                                        {u"software"_s, u"Ver.1.10"_s},
                                        {u"shootDateTime"_s, u"2023-05-01 12:34:56"_s},
                                        {u"flashLight"_s, u"open"_s},
                                        {u"focalLength"_s, u"24.50mm"_s},
                                        {u"exposureTime"_s, u"1/250s"_s},
                                        {u"fNumber"_s, u"f/2.8"_s},
                                        {u"isoSpeed"_s, u"ISO 400"_s},
                                        {u"lensMake"_s, u""_s},
                                        {u"lensModel"_s, u"24.0-70.0 mm f/2.8"_s},
                                        {u"gpsInfo"_s, u"121.467083333, 31.239847222"_s},
                                    }));
    // The two fields hold the same nine-decimal texts that gpsInfo joins, but gpsInfo puts the
    // longitude first. Checking them separately catches a swap.
    EXPECT_EQ(entity.latitude, u"31.239847222"_s);
    EXPECT_EQ(entity.longitude, u"121.467083333"_s);
}

TEST(PhotoBasicEntityTest, EachTagIsReadByItsOwnRule)
{
    // One tag with its raw text, the label of the item it feeds and the text expected there.
    struct Case {
        QString tag, value, label, shown;
    };
    // Focal lengths drop the decimals when whole (50/1 gives 50mm) and otherwise keep two; a plain
    // "50" is no fraction and gives an empty text. An exposure of 10/25 is 0.4 s, whose inverse
    // 2.5 shows as 1/2s, while 5/10 sits on the boundary and stays a fraction. 999/1000 rounds to
    // 1.00 and loses its zeros. An aperture that is no fraction is shown as it stands after "f/",
    // so "f2" becomes "f/f2". A latitude alone gives no gpsInfo item.
    const Case cases[] = {
        {u"Flash"_s, u"16"_s, u"flashLight"_s, u"open"_s},
        {u"Flash"_s, u"1"_s, u"flashLight"_s, u"open"_s},
        {u"Flash"_s, u"0"_s, u"flashLight"_s, u"close"_s},
        {u"Flash"_s, u"fired"_s, u"flashLight"_s, u"close"_s},
        {u"FocalLength"_s, u"50/1"_s, u"focalLength"_s, u"50mm"_s},
        {u"FocalLength"_s, u"5600/1000"_s, u"focalLength"_s, u"5.60mm"_s},
        {u"FocalLength"_s, u"100/1"_s, u"focalLength"_s, u"100mm"_s},
        {u"FocalLength"_s, u"  "_s, u"focalLength"_s, u""_s},
        {u"FocalLength"_s, u"50"_s, u"focalLength"_s, u""_s},
        {u"FocalLength"_s, u"50/0"_s, u"focalLength"_s, u""_s},
        {u"ExposureTime"_s, u"10/25"_s, u"exposureTime"_s, u"1/2s"_s},
        {u"ExposureTime"_s, u"1/3"_s, u"exposureTime"_s, u"1/3s"_s},
        {u"ExposureTime"_s, u"10/3000"_s, u"exposureTime"_s, u"1/300s"_s},
        {u"ExposureTime"_s, u"0/1"_s, u"exposureTime"_s, u""_s},
        {u"ExposureTime"_s, u"0.004"_s, u"exposureTime"_s, u""_s},
        {u"ExposureTime"_s, u"-1/250"_s, u"exposureTime"_s, u""_s},
        // Long exposures show their seconds rather than 1/0.
        {u"ExposureTime"_s, u"2/1"_s, u"exposureTime"_s, u"2s"_s},
        {u"ExposureTime"_s, u"15/10"_s, u"exposureTime"_s, u"1.5s"_s},
        {u"ExposureTime"_s, u"30/1"_s, u"exposureTime"_s, u"30s"_s},
        // Between 1/2 s and 1 s: decimal seconds, not 1/1.
        {u"ExposureTime"_s, u"4/5"_s, u"exposureTime"_s, u"0.8s"_s},
        {u"ExposureTime"_s, u"3/4"_s, u"exposureTime"_s, u"0.75s"_s},
        {u"ExposureTime"_s, u"10/15"_s, u"exposureTime"_s, u"0.67s"_s},
        {u"ExposureTime"_s, u"999/1000"_s, u"exposureTime"_s, u"1s"_s},
        {u"ExposureTime"_s, u"5/10"_s, u"exposureTime"_s, u"1/2s"_s},
        {u"FNumber"_s, u"28/10"_s, u"fNumber"_s, u"f/2.8"_s},
        {u"FNumber"_s, u"4/1"_s, u"fNumber"_s, u"f/4.0"_s},
        {u"FNumber"_s, u"f2"_s, u"fNumber"_s, u"f/f2"_s},
        {u"FNumber"_s, u""_s, u"fNumber"_s, u""_s},
        {u"ISOSpeedRatings"_s, u"100 100"_s, u"isoSpeed"_s, u"ISO 100 100"_s},
        {u"DateTimeOriginal"_s, u"    :  :     :  :  "_s, u"shootDateTime"_s, u""_s},
        {u"LensMake"_s, u"Canon"_s, u"lensMake"_s, u"Canon"_s},
        {u"GPSLatitude"_s, u"31/1 14/1 2345/100"_s, u"gpsInfo"_s, u"<absent>"_s},
    };
    // Each case gets a fresh entity with that single tag, so a result cannot come from another tag
    // or an earlier case.
    for (const Case &c : cases) {
        EXPECT_EQ(showValue(entityFrom({{c.tag, c.value}}), c.label), c.shown)
            << c.tag.toStdString() << " = '" << c.value.toStdString() << "'";
    }
}

TEST(PhotoBasicEntityTest, ALocationNeedsTwoUsableCoordinates)
{
    struct Case {
        QString latitude, longitude, gpsInfo;
    };
    // Degrees and minutes are enough, with the seconds taken as zero: 31/1 30/1 is 31.5. Degrees
    // alone are not. One unreadable part or zero denominator spoils its whole coordinate, and one
    // spoiled coordinate removes the item even when the other is good.
    const Case cases[] = {
        {u"31/1 14/1 2345/100"_s, u"121/1 28/1 3/2"_s, u"121.467083333, 31.239847222"_s},
        {u"31/1 30/1"_s, u"121/1 0/1"_s, u"121.000000000, 31.500000000"_s},
        {u"31/1"_s, u"121/1 0/1"_s, u"<absent>"_s},
        {u"31/1 x/1 0/1"_s, u"121/1 0/1 0/1"_s, u"<absent>"_s},
        {u"31/1 1/0"_s, u"121/1 0/1"_s, u"<absent>"_s},
        {u""_s, u"121/1 0/1"_s, u"<absent>"_s},
    };
    for (const Case &c : cases) {
        const PhotoBasicEntity entity = entityFrom({{u"GPSLatitude"_s, c.latitude}, {u"GPSLongitude"_s, c.longitude}});
        EXPECT_EQ(showValue(entity, u"gpsInfo"_s), c.gpsInfo) << c.latitude.toStdString();
    }
}

TEST(PhotoBasicEntityTest, GpsHemispheresSouthAndWestAreNegative)
{
    struct Case {
        QString latitudeRef, longitudeRef, latitude, longitude, gpsInfo;
    };
    // S negates the latitude and W the longitude, independently of each other. Without references
    // both stay positive, as with N and E.
    const Case cases[] = {
        {u"N"_s, u"E"_s, u"31.239847222"_s, u"121.467083333"_s, u"121.467083333, 31.239847222"_s},
        {u"S"_s, u"E"_s, u"-31.239847222"_s, u"121.467083333"_s, u"121.467083333, -31.239847222"_s},
        {u"N"_s, u"W"_s, u"31.239847222"_s, u"-121.467083333"_s, u"-121.467083333, 31.239847222"_s},
        {u"S"_s, u"W"_s, u"-31.239847222"_s, u"-121.467083333"_s, u"-121.467083333, -31.239847222"_s},
        {u"<absent>"_s, u"<absent>"_s, u"31.239847222"_s, u"121.467083333"_s, u"121.467083333, 31.239847222"_s},
    };
    for (const Case &c : cases) {
        QVariantMap tags = {{u"GPSLatitude"_s, u"31/1 14/1 2345/100"_s}, {u"GPSLongitude"_s, u"121/1 28/1 3/2"_s}};
        // The marker leaves the reference tag out of the document, which is a different input from
        // a reference with an empty text.
        if (c.latitudeRef != u"<absent>"_s)
            tags.insert(u"GPSLatitudeRef"_s, c.latitudeRef);
        if (c.longitudeRef != u"<absent>"_s)
            tags.insert(u"GPSLongitudeRef"_s, c.longitudeRef);
        const PhotoBasicEntity entity = entityFrom(tags);
        const std::string trace = (c.latitudeRef + u' ' + c.longitudeRef).toStdString();
        EXPECT_EQ(entity.latitude, c.latitude) << trace;
        EXPECT_EQ(entity.longitude, c.longitude) << trace;
        EXPECT_EQ(showValue(entity, u"gpsInfo"_s), c.gpsInfo) << trace;
    }
}

// Some writers store a coordinate as negative rationals; the hemisphere is the
// reference's to say, so "-33/1 -24/1 0/1" with "N" is 33.4 degrees north,
// not south (which put a photo near +33.4, +57.6 in Uruguay).
TEST(PhotoBasicEntityTest, GpsNegativeRationalsTakeTheirSignFromTheReference)
{
    struct Case {
        QString latitude, latitudeRef, longitude, longitudeRef, expectedLatitude, expectedLongitude;
    };
    // 33 + 24/60 is 33.4 and 57 + 36/60 is 57.6. The sign has to go from each part before the sum:
    // with -33/1 24/1 a signed sum would give -32.6, and dropping its sign afterwards would still
    // be wrong. The minus may also stand in the denominator, as in 33/-1 or 0/-1. With S or W a
    // negative rational stays negative and is not flipped back to positive.
    const Case cases[] = {
        {u"-33/1 -24/1 0/1"_s, u"N"_s, u"-57/1 -36/1 0/1"_s, u"E"_s, u"33.400000000"_s, u"57.600000000"_s},
        {u"-33/1 24/1 0/1"_s, u"N"_s, u"-57/1 36/1 0/1"_s, u"E"_s, u"33.400000000"_s, u"57.600000000"_s},
        {u"33/-1 24/1 0/1"_s, u"N"_s, u"57/1 36/1 0/-1"_s, u"E"_s, u"33.400000000"_s, u"57.600000000"_s},
        {u"-33/1 -24/1 0/1"_s, u"S"_s, u"-57/1 -36/1 0/1"_s, u"W"_s, u"-33.400000000"_s, u"-57.600000000"_s},
        {u"33/1 24/1 0/1"_s, u"S"_s, u"57/1 36/1 0/1"_s, u"W"_s, u"-33.400000000"_s, u"-57.600000000"_s},
        {u"-33/1 -24/1 0/1"_s, u"<absent>"_s, u"-57/1 -36/1 0/1"_s, u"<absent>"_s, u"33.400000000"_s,
         u"57.600000000"_s},
    };
    for (const Case &c : cases) {
        QVariantMap tags = {{u"GPSLatitude"_s, c.latitude}, {u"GPSLongitude"_s, c.longitude}};
        if (c.latitudeRef != u"<absent>"_s)
            tags.insert(u"GPSLatitudeRef"_s, c.latitudeRef);
        if (c.longitudeRef != u"<absent>"_s)
            tags.insert(u"GPSLongitudeRef"_s, c.longitudeRef);
        const PhotoBasicEntity entity = entityFrom(tags);
        const std::string trace =
            (c.latitude + u' ' + c.latitudeRef + u", "_s + c.longitude + u' ' + c.longitudeRef).toStdString();
        EXPECT_EQ(entity.latitude, c.expectedLatitude) << trace;
        EXPECT_EQ(entity.longitude, c.expectedLongitude) << trace;
        // The expected text is put together from the two expected fields, longitude first, so the
        // item and the fields must agree.
        EXPECT_EQ(showValue(entity, u"gpsInfo"_s), c.expectedLongitude + u", "_s + c.expectedLatitude) << trace;
    }
}

// A latitude beyond 90 or a longitude beyond 180 degrees is no place on Earth:
// the photo has no position (so no place text is looked up for it).
TEST(PhotoBasicEntityTest, GpsBeyondThePolesOrTheDateLineIsNoPosition)
{
    // The flag says whether the pair counts as a position at all; the exact values are the concern
    // of the tests above.
    struct Case {
        QString latitude, longitude;
        bool position;
    };
    // The limits belong to the valid range: exactly 90 and 180 pass, while 90 degrees and 0.01
    // seconds, about 90.0000028, does not. -91 with N loses its sign and fails as 91. 1e400 is
    // more than a double can hold, and nan compares false with everything, so a check written only
    // as "greater than 180" would let it through.
    const Case cases[] = {
        {u"90/1 0/1 0/1"_s, u"180/1 0/1 0/1"_s, true},    {u"89/1 59/1 5999/100"_s, u"179/1 59/1 5999/100"_s, true},
        {u"90/1 0/1 1/100"_s, u"121/1 0/1 0/1"_s, false}, {u"95/1 0/1 0/1"_s, u"121/1 0/1 0/1"_s, false},
        {u"31/1 0/1 0/1"_s, u"180/1 1/1 0/1"_s, false},   {u"31/1 0/1 0/1"_s, u"4294967295/1 0/1 0/1"_s, false},
        {u"-91/1 0/1 0/1"_s, u"121/1 0/1 0/1"_s, false},  {u"31/1 0/1 0/1"_s, u"1e400/1 0/1 0/1"_s, false},
        {u"31/1 0/1 0/1"_s, u"nan/1 0/1 0/1"_s, false},
    };
    for (const Case &c : cases) {
        const PhotoBasicEntity entity = entityFrom({{u"GPSLatitude"_s, c.latitude},
                                                    {u"GPSLatitudeRef"_s, u"N"_s},
                                                    {u"GPSLongitude"_s, c.longitude},
                                                    {u"GPSLongitudeRef"_s, u"E"_s}});
        const std::string trace = (c.latitude + u", "_s + c.longitude).toStdString();
        // The three fields are set or unset together: one coordinate out of range also withholds
        // the good one, so no caller finds half a position.
        EXPECT_EQ(entity.gpsInfo.has_value(), c.position) << trace;
        EXPECT_EQ(entity.latitude.has_value(), c.position) << trace;
        EXPECT_EQ(entity.longitude.has_value(), c.position) << trace;
        EXPECT_EQ(showValue(entity, u"gpsInfo"_s) != u"<absent>"_s, c.position) << trace;
    }
}

TEST(PhotoBasicEntityTest, AnEmptyDocumentSetsOnlyTheFilesFacts)
{
    PhotoBasicEntity entity;
    // Keeps the handle of the list from before the call, so the test can tell an untouched list
    // from one replaced by another empty list.
    const ShowInfoListRef before = entity.showInfoList;
    // An empty document is also what importPhoto passes on for a photo the engine refuses. Name,
    // size and time come from the other arguments and are set regardless; the width comes from the
    // document and stays unset.
    entity.initExifData({}, kModified, 42, u"dir/x.jpg"_s);
    EXPECT_EQ(entity.fileName, u"x.jpg"_s);
    EXPECT_EQ(entity.fileSize, 42);
    EXPECT_EQ(entity.lastModified, kModified);
    EXPECT_FALSE(entity.width.has_value());
    EXPECT_EQ(entity.showInfoList, before);
    EXPECT_TRUE(entity.showInfoList->isEmpty());
}

TEST(PhotoBasicEntityTest, APhotoWithoutFileNameHasAnEmptyList)
{
    PhotoBasicEntity entity;
    // The document has its dimensions, so it is the empty path alone that keeps the list empty.
    entity.initExifData({{u"width"_s, 1}, {u"height"_s, 1}}, kModified, 1, u""_s);
    EXPECT_TRUE(entity.showInfoList->isEmpty());
}

TEST(PhotoBasicEntityTest, OriginShowInfoDropsEditsAndLeavesTheOldListAlone)
{
    PhotoBasicEntity entity = entityFrom({{u"Model"_s, u"X100V"_s}});
    // This handle and the entity share one list, so the edit below changes what the entity shows
    // until the list is replaced.
    const ShowInfoListRef edited = entity.showInfoList;
    for (ShowInfoItem &item : *edited) {
        if (item[u"Label"_s] == u"cameraModel"_s)
            item[u"Value"_s] = u"my camera"_s;
    }
    // Makes a new list from the metadata and installs it in the entity. Were the old list refilled
    // in place, a holder of that list would lose its edits, which the last check rules out.
    const ShowInfoListRef origin = entity.setAndGetOriginShowInfo();
    EXPECT_NE(origin, edited);
    EXPECT_EQ(entity.showInfoList, origin);
    EXPECT_EQ(showValue(entity, u"cameraModel"_s), u"X100V"_s);
    EXPECT_EQ(labelsOf(*edited), labelsOf(*origin));
    // Index 6 is cameraModel, after fileName, fileSize, lastModified, imageSize, cameraMake and
    // cameraBrand.
    EXPECT_EQ(edited->at(6).value(u"Value"_s), u"my camera"_s);
}

TEST(ConvertToDateTimeTest, ReadsFixedPositionsAndRollsOver)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QDateTime> expected;
    };
    // Gives a local time with midnight as the default, wrapped in an optional so that it compares
    // directly with the function's result.
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return std::optional(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    };
    // Digits are taken by position, so the separators may differ and text after the seconds is
    // ignored. Values out of range carry over: month 13 becomes January 2024, 30 February 2023
    // becomes 2 March, second 60 on 31 December becomes the new year, and month 0 is the December
    // before. A text of 18 characters, one short of the full form, gives nothing, as do blanks or
    // letters where digits belong.
    const Case cases[] = {
        {u"2023:05:01 12:34:56"_s, at(2023, 5, 1, 12, 34, 56)},
        {u"2023-05-01T12:34:56"_s, at(2023, 5, 1, 12, 34, 56)},
        {u"2023:05:01 12:34:56.123"_s, at(2023, 5, 1, 12, 34, 56)},
        {u"2023:13:01 00:00:00"_s, at(2024, 1, 1)},
        {u"2023:02:30 00:00:00"_s, at(2023, 3, 2)},
        {u"2023:12:31 23:59:60"_s, at(2024, 1, 1)},
        {u"2023:05:01 24:00:00"_s, at(2023, 5, 2)},
        {u"2023:00:10 00:00:00"_s, at(2022, 12, 10)},
        {u"    :  :     :  :  "_s, std::nullopt},
        {u"2023:05:01"_s, std::nullopt},
        {u"2023:05:01 12:34:5"_s, std::nullopt},
        {u"2023:ab:01 12:34:56"_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PhotoBasicEntity::convertToDateTime(c.text), c.expected)
            << c.text.value_or(u"<unset>"_s).toStdString();
    // An all-zero date has digits in every place, so it yields a value. Which date that is stays
    // open here.
    EXPECT_TRUE(PhotoBasicEntity::convertToDateTime(u"0000:00:00 00:00:00"_s).has_value());
}

// Sets the process's time zone for one test and puts the old one back.
class TimeZoneOverride {
public:
    // The old value is read in the initialisers, before the body overwrites it. tzset makes the C
    // library take up the new TZ. The variable belongs to the whole process, so the change also
    // reaches code outside the test while the object lives.
    explicit TimeZoneOverride(const char *zone) : _had(qEnvironmentVariableIsSet("TZ")), _old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneOverride()
    {
        if (_had)
            qputenv("TZ", _old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // qgetenv returns an empty array both for an unset and for an empty variable. This flag tells
    // them apart, so that the destructor removes TZ again instead of leaving it set to an empty
    // text.
    bool _had;
    QByteArray _old;
};

TEST(ConvertToDateTimeTest, ShootingTimeOnDaylightSavingChangeDaysIsTheRecordedTime)
{
    // It needs a name: an unnamed temporary would be destroyed at the end of this line and put the
    // old zone back before the first case.
    const TimeZoneOverride berlin("Europe/Berlin");
    struct Case {
        QString text, shown;
    };
    // Adding the time of day as elapsed seconds to local midnight fails on these days: 43200
    // seconds after midnight is 13:00 on 31 March, when an hour is skipped, and 11:00 on 27
    // October, when one is repeated. Times on both sides of each change are covered, and second 60
    // still rolls over into the next day.
    const Case cases[] = {
        {u"2024:03:31 12:00:00"_s, u"2024-03-31 12:00:00"_s}, // clocks went forward at 02:00
        {u"2024:03:31 01:30:00"_s, u"2024-03-31 01:30:00"_s}, {u"2024:03:31 23:59:59"_s, u"2024-03-31 23:59:59"_s},
        {u"2024:10:27 12:00:00"_s, u"2024-10-27 12:00:00"_s}, // clocks went back at 03:00
        {u"2024:10:27 04:15:00"_s, u"2024-10-27 04:15:00"_s}, {u"2024:10:27 23:59:60"_s, u"2024-10-28 00:00:00"_s},
    };
    for (const Case &c : cases) {
        const auto date = PhotoBasicEntity::convertToDateTime(c.text);
        // Ends the test on a missing value, because the next line dereferences the optional.
        ASSERT_TRUE(date.has_value()) << c.text.toStdString();
        EXPECT_EQ(date->toString(u"yyyy-MM-dd HH:mm:ss"_s), c.shown) << c.text.toStdString();
    }
}

TEST(CommonUtilsTest, EvaluatesSimpleFractions)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    // Exactly one slash is required, so "5" and "1/2/3" give nothing. Spaces around either number
    // are allowed, and a zero denominator gives no value rather than infinity.
    const Case cases[] = {
        {u"28/10"_s, 2.8},          {u" 1 / 2 "_s, 0.5},      {u"-3/4"_s, -0.75},    {u"5"_s, std::nullopt},
        {u"1/2/3"_s, std::nullopt}, {u"3/0"_s, std::nullopt}, {u""_s, std::nullopt}, {u"a/2"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommonUtils::evelSimpleDivisionExpression(c.text), c.value) << c.text.toStdString();
}

// The one reading of a typed or recorded number: the number fields, the
// fraction texts and the location lookup all use it.
TEST(CommonUtilsTest, ParsesNumbersWithWhitespaceOnlyAtTheEnds)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    // Whitespace at the ends includes the no-break space U+00A0 and the ideographic space U+3000.
    // A gap inside the number, a decimal comma, a unit or a hexadecimal prefix makes the whole
    // text unusable; no leading part is salvaged. Negative zero compares equal to zero, so the
    // sign of "-0" is not checked.
    const Case cases[] = {
        {u"1.5"_s, 1.5},
        {u" 1.5"_s, 1.5},
        {u"1.5 "_s, 1.5},
        {u"\t-2.25\n"_s, -2.25},
        {u"\u00a07\u3000"_s, 7},
        {u"+2"_s, 2},
        {u".5"_s, 0.5},
        {u"5."_s, 5},
        {u"1e3"_s, 1000},
        {u"-0"_s, 0},
        {u""_s, std::nullopt},
        {u" "_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"1 .5"_s, std::nullopt},
        {u"1,5"_s, std::nullopt},
        {u"2px"_s, std::nullopt},
        {u"0x10"_s, std::nullopt},
        {u"1.5.2"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << c.text.toStdString();
    // Infinity and NaN count as numbers here, so a caller that needs a finite value must check for
    // itself. NaN cannot go in the table above because it is not equal even to itself.
    EXPECT_TRUE(std::isinf(*parseNumber(u"inf"_s)));
    EXPECT_TRUE(std::isnan(*parseNumber(u" nan "_s)));
}

TEST(CommonUtilsTest, FixedDecimalsRoundTiesAwayFromZero)
{
    // 0.125 and 2.5 are exact in binary and therefore true ties. Rounding half to even would give
    // 0.12 and 2 instead.
    EXPECT_EQ(CommonUtils::toFixed(0.125, 2), u"0.13"_s);
    EXPECT_EQ(CommonUtils::toFixed(-0.125, 2), u"-0.13"_s);
    EXPECT_EQ(CommonUtils::toFixed(2.5, 0), u"3"_s);
    EXPECT_EQ(CommonUtils::toFixed(24.5, 2), u"24.50"_s);
}

TEST(ImageUtilsTest, ConvertsByteCounts)
{
    // Units are steps of 1024, with two decimals kept even for zero: 1536 / 1024 is 1.50.
    EXPECT_EQ(convertBytesToXB(5242880, TrafficLight::mb), u"5.00"_s);
    EXPECT_EQ(convertBytesToXB(3456789, TrafficLight::mb), u"3.30"_s);
    EXPECT_EQ(convertBytesToXB(1536, TrafficLight::kb), u"1.50"_s);
    EXPECT_EQ(convertBytesToXB(0, TrafficLight::kb), u"0.00"_s);
    EXPECT_EQ(trafficLightName(TrafficLight::kb), u"TrafficLight.kb"_s);
    EXPECT_EQ(trafficLightName(TrafficLight::mb), u"TrafficLight.mb"_s);
}

// What exiftool reads from the standard EXIF folders of every fixture (maker
// notes are not part of the engine's metadata document), by file name.
QHash<QString, QJsonObject> exiftoolReadings(const QString &photosDir)
{
    QProcess exiftool;
    // -j asks for JSON, -n for plain numbers instead of formatted text, and -G1 puts the group in
    // front of each key, which is why the lookups use names such as "ExifIFD:LensModel". The GPS
    // group holds unsigned coordinates; the Composite ones carry the sign.
    exiftool.start(u"exiftool"_s, {u"-j"_s, u"-n"_s, u"-G1"_s, u"-ExifIFD:LensModel"_s, u"-ExifIFD:DateTimeOriginal"_s,
                                   u"-GPS:GPSLatitude"_s, u"-GPS:GPSLongitude"_s, u"-Composite:GPSLatitude"_s,
                                   u"-Composite:GPSLongitude"_s, photosDir});
    // False both when the program cannot be started and when it runs past two minutes. The empty
    // result then fails the count check in the test.
    if (!exiftool.waitForFinished(120'000))
        return {};
    QHash<QString, QJsonObject> readings;
    for (const QJsonValue &entry : QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array()) {
        const QJsonObject object = entry.toObject();
        readings.insert(QFileInfo(object.value(u"SourceFile"_s).toString()).fileName(), object);
    }
    return readings;
}

struct ImportedPhoto {
    PhotoBasicEntity entity;
    // The size of the file as read from disk, not of the bytes after turning, since that is the
    // size shown to the user.
    qint64 fileSize = 0;
    bool refused = false; // the engine could not decode the photo
};

// The photo as the import reads it: turned upright, then its metadata document.
ImportedPhoto importPhoto(const QString &path)
{
    const testing_support::Bytes bytes = testing_support::readFile(path.toStdString());
    // The result needs a name because the view passed to compressImage below points into it.
    const ImageBytes upright = ImageExTool::autoRotateImage(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    ImportedPhoto photo;
    photo.fileSize = qint64(bytes.size());
    QVariantMap document;
    // Only EngineTypeError counts as a refusal. Another exception leaves this function and fails
    // the test.
    try {
        document = ImageExTool::compressImage(upright.view(), 300, 0, 100).srcImageInfoMap;
    } catch (const EngineTypeError &) {
        photo.refused = true;
    }
    photo.entity.initExifData(document, QFileInfo(path).lastModified(), photo.fileSize, path);
    return photo;
}

// Every photo of the fixtures through the engine, as the import reads them:
// turned upright, then its metadata document.
TEST(PhotoBasicEntityFixturesTest, ShowInfoOfEveryFixtureMatchesTheManifestAndExiftool)
{
    const auto manifest = testing_support::readManifest();
    // With an empty manifest the loop below would check nothing and the test would pass.
    ASSERT_FALSE(manifest.empty());
    const QString fixtures = QString::fromStdString(testing_support::fixturesDir());
    const QHash<QString, QJsonObject> exiftool = exiftoolReadings(fixtures + u"/photos"_s);
    // Compares counts, so a missing exiftool or an unread photo stops the test here instead of
    // showing up as many puzzling mismatches of empty texts.
    ASSERT_EQ(exiftool.size(), qsizetype(manifest.size())) << "exiftool is needed to read the fixtures";
    for (const auto &row : manifest) {
        // Adds the photo's path to each failure message from this round of the loop.
        SCOPED_TRACE(row.path);
        const QString path = fixtures + u'/' + QString::fromStdString(row.path);
        const ImportedPhoto photo = importPhoto(path);
        const PhotoBasicEntity &entity = photo.entity;
        if (photo.refused) {
            // A damaged file that strict decoding rejects: no metadata, no list.
            EXPECT_TRUE(entity.showInfoList->isEmpty());
            continue;
        }
        const QJsonObject exif = exiftool.value(QFileInfo(path).fileName());

        EXPECT_EQ(showValue(entity, u"fileName"_s), QFileInfo(path).fileName());
        EXPECT_EQ(showValue(entity, u"fileSize"_s), convertBytesToXB(photo.fileSize, TrafficLight::mb) + u" MB"_s);
        // Orientations 6 and 8 are quarter turns. The manifest has the size as stored, and the
        // engine saw the photo upright, so width and height change places: a stored 6000x4000 is
        // expected as 4000x6000.
        const bool turned = row.orientation == "6" || row.orientation == "8";
        const auto [width, height] = turned ? std::pair(row.height, row.width) : std::pair(row.width, row.height);
        EXPECT_EQ(showValue(entity, u"imageSize"_s), u"%1x%2"_s.arg(width).arg(height));
        // The manifest's text is trimmed because the shown maker has no blanks around it.
        EXPECT_EQ(showValue(entity, u"cameraMake"_s), QString::fromStdString(row.make).trimmed());

        // A key that exiftool did not report reads as an empty string, which is also what the list
        // shows for a photo without a lens model.
        const QString lens = exif.value(u"ExifIFD:LensModel"_s).toString();
        EXPECT_EQ(showValue(entity, u"lensModel"_s), lens);

        // Exiftool's text goes through the same conversion as the entity's, so this compares the
        // tag that was read; the conversion rules have their own tests above.
        const auto date = PhotoBasicEntity::convertToDateTime(exif.value(u"ExifIFD:DateTimeOriginal"_s).toString());
        EXPECT_EQ(showValue(entity, u"shootDateTime"_s), date ? date->toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString());

        // A void fix (0/0 rationals) reads as an empty text: no location.
        const bool hasGps = exif.value(u"GPS:GPSLatitude"_s).isDouble() && exif.value(u"GPS:GPSLongitude"_s).isDouble();
        // An assertion rather than an expectation, because the checks below dereference latitude
        // and longitude.
        ASSERT_EQ(entity.gpsInfo.has_value(), hasGps);
        if (hasGps) {
            // Signed by their references as exiftool's composite values: south and west negative.
            EXPECT_NEAR(entity.latitude->toDouble(), exif.value(u"Composite:GPSLatitude"_s).toDouble(), 1e-6);
            // The stored text has nine decimals, so the tolerance of a millionth of a degree,
            // about 0.1 m, leaves room for rounding but not for a wrong sign or a lost seconds
            // part.
            EXPECT_NEAR(entity.longitude->toDouble(), exif.value(u"Composite:GPSLongitude"_s).toDouble(), 1e-6);
        }
    }
}

} // namespace
