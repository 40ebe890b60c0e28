// What the frame says of the camera, read from every shared camera photo
// the way the import reads it: the lens wherever the camera wrote it, the
// date with its zone, the 35 mm-equivalent focal length.

#include <vips/vips8>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <optional>
#include <QTimeZone>

#include "model/frame_texts.h"
#include "model/my_gear.h"
#include "model/photo_basic_entity.h"
#include "test_images.h"
#include "utils/image_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct ManifestRow {
    QString file;
    QString make;
    QString model;
    QString lens;
    QString date;
};

QList<ManifestRow> manifestRows()
{
    QList<ManifestRow> rows;
    QFile manifest(QString::fromStdString(testing_support::fixturesDir()) + u"/MANIFEST.tsv"_s);
    if (!manifest.open(QIODevice::ReadOnly))
        return rows;
    bool header = true;
    while (!manifest.atEnd()) {
        const QStringList fields = QString::fromUtf8(manifest.readLine()).chopped(1).split(u'\t');
        if (std::exchange(header, false) || fields.size() < 7 || !fields[0].startsWith(u"photos/"_s))
            continue;
        rows.append({fields[0], fields[1], fields[2], fields[5].trimmed(), fields[6].trimmed()});
    }
    return rows;
}

ThumbnailResult importedAnswer(const QString &fixture)
{
    const QString path = QString::fromStdString(testing_support::fixturesDir()) + u'/' + fixture;
    return ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity(), ImageUtils::ThumbnailKind::none);
}

PhotoBasicEntity imported(const QString &fixture)
{
    const ThumbnailResult result = importedAnswer(fixture);
    EXPECT_TRUE(result.error.isEmpty()) << fixture.toStdString() << ": " << result.error.toStdString();
    return result.entity;
}

// A date the manifest gives as "YYYY:MM:DD HH:MM:SS" with digits (blanks mean none).
bool namesADate(const QString &date)
{
    return date.size() >= 19 && date[0].isDigit() && date[18].isDigit();
}

} // namespace

TEST(EveryCameraPhoto, TheFrameNamesTheLensAndTheDateWhereverThePhotoHasThem)
{
    const QList<ManifestRow> rows = manifestRows();
    ASSERT_GT(rows.size(), 50) << "the shared fixtures' manifest";
    for (const ManifestRow &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        const ThumbnailResult answer = importedAnswer(row.file);
        // A photo the engine cannot read (one fixture's image data is damaged) has no frame.
        if (!answer.error.isEmpty())
            continue;
        const PhotoBasicEntity &entity = answer.entity;
        if (!row.lens.isEmpty()) {
            EXPECT_FALSE(entity.lensModel.value_or(QString()).trimmed().isEmpty()) << "manifest: " << row.lens.toStdString();
        }
        if (namesADate(row.date)) {
            ASSERT_TRUE(entity.shootDateTime.has_value()) << "manifest: " << row.date.toStdString();
            EXPECT_EQ(entity.shootDateTime->toString(u"yyyy:MM:dd HH:mm:ss"_s), row.date.left(19));
        }
    }
}

TEST(EveryCameraPhoto, LensesTheMetadataNamesOutsideExif)
{
    struct Case {
        const char *fixture;
        const char *lens;
    };
    // Maker notes (Nikon ids through the lens tables, Olympus and Canon texts,
    // two of them in notes a program moved or left in the camera's byte
    // order), then XMP.
    const Case cases[] = {
        {"photos/Nikon D40.jpg", "Nikon AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G ED II"},
        {"photos/Olympus PEN E-P3.jpg", "OLYMPUS M.17mm F1.8"},
        {"photos/Issue 339.jpg", "OLYMPUS 14-42mm Lens"},
        {"photos/Canon EOS REBEL T3i.jpg", "EF-S18-55mm f/3.5-5.6 IS II"},
        {"photos/Canon EOS 1000D.jpg", "EF-S18-55mm f/3.5-5.6 IS"},
        {"photos/Pentax ist D.jpg", "smc PENTAX-FA 77mm F1.8 Limited"},
        // A Leica maker note of a kind the maker-notes library does not read.
        {"photos/Leica T (Typ 701).jpg", "Vario-Elmar T 1:3.5-5.6 / 18-56 ASPH."},
        {"photos/Issue 525.jpg", "Samsung Galaxy S9+ Rear Camera"},
        {"photos/Nikon D5000.jpg", "18.0-55.0 mm f/3.5-5.6"},
        // The camera's own EXIF text stays first.
        {"photos/Apple iPhone 6.jpg", "iPhone 6 back camera 4.15mm f/2.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(imported(QString::fromUtf8(c.fixture)).lensModel.value_or(QString()), QString::fromUtf8(c.lens));
    }
}

TEST(EveryCameraPhoto, ADateWithAZoneIsShownInThePhotosOwnLocalTime)
{
    // Only the thermal camera's own record has this photo's date: 12:27:36.107 at UTC-7.
    const PhotoBasicEntity flir = imported(u"photos/FLIR iPhone device.jpg"_s);
    ASSERT_TRUE(flir.shootDateTime.has_value());
    EXPECT_EQ(flir.shootDateTime->toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s), u"2021-05-16 12:27:36.107"_s);
    EXPECT_EQ(flir.shootDateTime->offsetFromUtc(), -7 * 3600);
    // EXIF's date without a zone takes the zone XMP gives the same moment.
    const PhotoBasicEntity canon = imported(u"photos/Canon EOS 7D.jpg"_s);
    ASSERT_TRUE(canon.shootDateTime.has_value());
    EXPECT_EQ(canon.shootDateTime->toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2010-12-12 12:41:35"_s);
    EXPECT_EQ(canon.shootDateTime->offsetFromUtc(), 3600);
    // Only XMP has this one's date.
    const PhotoBasicEntity edited = imported(u"photos/issue 121.jpg"_s);
    ASSERT_TRUE(edited.shootDateTime.has_value());
    EXPECT_EQ(edited.shootDateTime->toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2011-06-14 15:47:00"_s);
}

TEST(EveryCameraPhoto, TheThirtyFiveMillimetreEquivalent)
{
    struct Case {
        const char *fixture;
        const char *equivalent; // "" when it cannot be known
    };
    const Case cases[] = {
        // Stated by the camera: three phones and two compacts.
        {"photos/Apple iPhone 6.jpg", "29"},
        {"photos/Samsung SM-G935L (Galaxy S7 Edge).jpg", "26"},
        {"photos/Issue 508.jpg", "26"},
        {"photos/Casio EX-Z3.jpg", "35"},
        {"photos/Panasonic LZ2.jpg", "37"},
        // From the sensor: focal-plane resolution and the camera's pixels.
        {"photos/Canon EOS 1000D.jpg", "55"},
        // Changed by an editor after the shot, at the camera's size or not: unknown.
        {"photos/Issue 266.jpg", ""},
        {"photos/FujiFilm FinePix F40fd.jpg", "36"},
        {"photos/Canon PowerShot S300.jpg", "36"},
        // Beside the picture's size the maker note records an autofocus
        // frame of another shape (2272 x 284), which is not the sensor's.
        {"photos/Canon PowerShot A85.jpg", "35"},
        // A downsized copy whose pixel size the maker notes give (5184 x 3456).
        {"photos/Canon EOS REBEL T3i.jpg", "52"},
        // Downsized copies that rewrote the pixel size, without a maker note
        // to tell the camera's: no equivalent rather than 510 mm.
        {"photos/Canon EOS 7D.jpg", ""},
        {"photos/Canon IXUS 400.jpg", ""},
        // A camera that recorded 0.
        {"photos/Samsung GT-I9000 (Galaxy S).jpg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(imported(QString::fromUtf8(c.fixture)).focalLength35mm.value_or(QString()), QString::fromUtf8(c.equivalent));
    }
}

TEST(EveryCameraPhoto, AHeifPhotoGivesTheSameDetailsWithOrWithoutItsThumbnail)
{
    // A HEIF photo whose lens only its XMP names; its thumbnail is made from
    // a JPEG that carries no XMP.
    QFile source(QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Issue 525.jpg"_s);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray jpeg = source.readAll();
    // libvips is started here too: alone in its process, the test makes its
    // photo before the engine has started it.
    ASSERT_EQ(VIPS_INIT("camera_data_test"), 0);
    const vips::VImage small =
        vips::VImage::new_from_buffer(jpeg.constData(), size_t(jpeg.size()), "").resize(0.08);
    VipsBlob *blob = nullptr;
    small.heifsave_buffer(vips::VImage::option()->set("Q", 50)->set("buffer", &blob));
    const QByteArray heif(static_cast<const char *>(VIPS_AREA(blob)->data), qsizetype(VIPS_AREA(blob)->length));
    vips_area_unref(VIPS_AREA(blob)); // matches the blob the save made
    QTemporaryDir folder;
    const QString path = folder.filePath(u"IMG_0525.heic"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(heif);
    file.close();
    for (const ImageUtils::ThumbnailKind kind : {ImageUtils::ThumbnailKind::shown, ImageUtils::ThumbnailKind::none}) {
        const ThumbnailResult result = ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity(), kind);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.entity.lensModel.value_or(QString()), u"Samsung Galaxy S9+ Rear Camera"_s);
    }
}

TEST(EveryCameraPhoto, TheSensorIsMeasuredOnlyWithTheCamerasOwnPixelSize)
{
    // A 57 mm shot on a 23.0 x 15.1 mm sensor (5184 x 3456 pixels at 5716 and 5808 per inch): 89.5 mm.
    const QVariantMap exif = {
        {u"FocalLength"_s, u"57/1"_s},           {u"FocalPlaneXResolution"_s, u"5715545/1000"_s},
        {u"FocalPlaneYResolution"_s, u"5808403/1000"_s}, {u"FocalPlaneResolutionUnit"_s, u"2"_s},
        {u"DateTimeOriginal"_s, u"2010:12:12 12:41:35"_s},
    };
    struct Case {
        const char *name;
        int pixelWidth, pixelHeight; // EXIF's PixelX/YDimension, also the file's own size but where said
        const char *changedAt;       // EXIF DateTime
        QSize fileSize;
        std::optional<QSize> sizeAsShot;
        const char *equivalent;
    };
    const Case cases[] = {
        {"the camera's own file", 5184, 3456, "2010:12:12 12:41:35", QSize(5184, 3456), std::nullopt, "90"},
        {"a copy that kept the camera's size", 5184, 3456, "2011:01:10 21:09:00", QSize(1152, 768), std::nullopt, "90"},
        {"a copy that wrote its own size", 2048, 1365, "2011:01:10 21:09:00", QSize(2048, 1365), std::nullopt, ""},
        {"a copy whose maker note gives the size at the shot", 2048, 1365, "2011:01:10 21:09:00", QSize(2048, 1365),
         QSize(5184, 3456), "90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap tags = exif;
        tags.insert(u"PixelXDimension"_s, QString::number(c.pixelWidth));
        tags.insert(u"PixelYDimension"_s, QString::number(c.pixelHeight));
        tags.insert(u"DateTime"_s, QString::fromUtf8(c.changedAt));
        QVariantMap camera;
        if (c.sizeAsShot) {
            camera.insert(u"imageWidthAsShot"_s, c.sizeAsShot->width());
            camera.insert(u"imageHeightAsShot"_s, c.sizeAsShot->height());
        }
        const QVariantMap document = {{u"width"_s, c.fileSize.width()}, {u"height"_s, c.fileSize.height()},
                                      {u"exif"_s, tags}, {u"camera"_s, camera}};
        PhotoBasicEntity entity;
        entity.initExifData(document, QDateTime::currentDateTime(), 1000, u"/photos/IMG_1.jpg"_s);
        EXPECT_EQ(entity.focalLength35mm.value_or(QString()), QString::fromUtf8(c.equivalent));
    }
}

TEST(EveryCameraPhoto, AShotTimeInTheComputersSummerTimeGapIsThePhotosOwn)
{
    // 02:30 on the day Berlin's clocks skip from 02:00 to 03:00, taken at UTC+9.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QVariantMap shotAt = {{u"dateTime"_s, u"2021:03:28 02:30:00"_s}, {u"subSeconds"_s, u"12"_s},
                                {u"offset"_s, u"+09:00"_s}, {u"source"_s, u"exif"_s}};
    PhotoBasicEntity entity;
    entity.initExifData({{u"width"_s, 10}, {u"height"_s, 10}, {u"exif"_s, QVariantMap()}, {u"camera"_s, QVariantMap{{u"shotAt"_s, shotAt}}}},
                        QDateTime::currentDateTime(), 1000, u"/photos/IMG_1.jpg"_s);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    ASSERT_TRUE(entity.shootDateTime.has_value());
    EXPECT_EQ(entity.shootDateTime->toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s), u"2021-03-28 02:30:00.120"_s);
    EXPECT_EQ(entity.shootDateTime->offsetFromUtc(), 9 * 3600);
}

TEST(EveryCameraPhoto, APlaceholderLensIsNoLensAndTheMakerNotesOneIsTaken)
{
    for (const char *placeholder : {"----", "0mm f/0.0", "n/a", ""}) {
        SCOPED_TRACE(placeholder);
        const QVariantMap document = {{u"width"_s, 10}, {u"height"_s, 10},
                                      {u"exif"_s, QVariantMap{{u"LensModel"_s, QString::fromUtf8(placeholder)}}},
                                      {u"camera"_s, QVariantMap{{u"lens"_s, u"Helios 44-2 58mm f/2"_s}}}};
        PhotoBasicEntity entity;
        entity.initExifData(document, QDateTime::currentDateTime(), 1000, u"/photos/IMG_1.jpg"_s);
        EXPECT_EQ(entity.lensModel.value_or(QString()), u"Helios 44-2 58mm f/2"_s);
        PhotoBasicEntity alone;
        alone.initExifData({{u"width"_s, 10}, {u"height"_s, 10}, {u"exif"_s, QVariantMap{{u"LensModel"_s, QString::fromUtf8(placeholder)}}}},
                           QDateTime::currentDateTime(), 1000, u"/photos/IMG_1.jpg"_s);
        EXPECT_FALSE(alone.lensModel.has_value());
    }
}

TEST(EveryCameraPhoto, AGearEntryForOneBodyMatchesTheSerialTheMakerNotesKeep)
{
    // The D40 keeps its serial only in its maker note, as most bodies of its time.
    PhotoReading reading;
    reading.gear = std::make_shared<MyGear>(
        QList<GearCamera>{{u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"6006078"_s, {}, u"D40 no. 1"_s},
                          {u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"9999999"_s, {}, u"D40 no. 2"_s}},
        QList<GearLens>{});
    const QString path = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Nikon D40.jpg"_s;
    const ThumbnailResult result =
        ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity(), ImageUtils::ThumbnailKind::none, reading);
    ASSERT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.entity.bodySerialNumber.value_or(QString()), u"6006078"_s);
    EXPECT_EQ(result.entity.shown.model.value_or(QString()), u"D40 no. 1"_s);
}

TEST(EveryCameraPhoto, AFocalLengthTheGearGivesHasItsOwnEquivalent)
{
    // The D40 records 26 mm, 39 mm in 35 mm terms: its crop factor is 1.5.
    PhotoReading reading;
    reading.display.focalLength = FocalLengthShown::both;
    reading.gear = std::make_shared<MyGear>(
        QList<GearCamera>{},
        QList<GearLens>{{u"Nikon AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G ED II"_s, {}, {}, u"Zoom-Nikkor"_s, u"50"_s, {}}});
    const QString path = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Nikon D40.jpg"_s;
    const ThumbnailResult result =
        ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity(), ImageUtils::ThumbnailKind::none, reading);
    ASSERT_TRUE(result.error.isEmpty());
    QString focalLength;
    for (const ShowInfoItem &item : *result.entity.showInfoList) {
        if (item.value(kShowInfoLabel) == FrameTextKey::focalLength)
            focalLength = item.value(kShowInfoValue);
    }
    EXPECT_EQ(focalLength, u"50mm (75mm)"_s);
}
