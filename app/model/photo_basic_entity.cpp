#include "model/photo_basic_entity.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/camera_brands.h"
#include "model/focal_length_equivalent.h"
#include "model/frame_texts.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Julian day of a date given by year (astronomical: year 0 exists), month and
// day; months and days out of range roll over as calendar arithmetic does.
qint64 julianDay(qint64 year, qint64 month, qint64 day)
{
    year += month >= 1 ? (month - 1) / 12 : -((12 - month) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    // Days from civil (proleptic Gregorian), counted from 1970-01-01.
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 daysSinceEpoch = era * 146097 + dayOfEra - 719468;
    return daysSinceEpoch + 2440588 + (day - 1);
}

// The size of a GPS coordinate "d/1 m/1 s/100" in decimal degrees; none
// unless it has at least two components and each of the first three
// evaluates. A sign on a component is ignored: some writers store a southern
// or western coordinate as negative rationals, but the hemisphere is the
// reference tag's to say, as common metadata tools read it.
std::optional<double> decimalDegrees(const QString &coordinate)
{
    const QStringList components = coordinate.split(u' ');
    if (components.size() < 2)
        return std::nullopt;
    double degrees = 0;
    const double weights[] = {1, 60, 3600};
    for (qsizetype i = 0; i < std::min<qsizetype>(3, components.size()); ++i) {
        const auto value = CommonUtils::evelSimpleDivisionExpression(components[i]);
        if (!value)
            return std::nullopt;
        degrees += std::abs(*value) / weights[i];
    }
    return degrees;
}

// The day and time an EXIF date text ("YYYY:MM:DD HH:MM:SS") denotes, read
// by fixed positions; fields out of range roll over. None for a short text
// or one whose six fields are not all numbers.
std::optional<std::pair<QDate, QTime>> exifDateFields(const std::optional<QString> &text)
{
    if (!text || text->size() < 19)
        return std::nullopt;
    const auto field = [&](int from, int length) { return parseInteger(text->mid(from, length)); };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Built from its fields, not as midnight plus elapsed seconds: on a
    // daylight-saving change day the two differ by the hour that changed.
    // Fields out of range still roll over into the next minute, hour or day.
    const qint64 seconds = qint64(*hour) * 3600 + qint64(*minute) * 60 + *second;
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((86399 - seconds) / 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    const QDate date = QDate::fromJulianDay(julianDay(*year, *month, *day) + days);
    return std::pair(date, QTime::fromMSecsSinceStartOfDay(int(secondOfDay * 1000)));
}

// A camera whose clock was never set writes a date of zeros.
bool isUnsetClock(const std::optional<QString> &text)
{
    return text && (text->startsWith(u"0000"_s) || text->mid(5, 2) == u"00"_s || text->mid(8, 2) == u"00"_s);
}

// What a camera writes where it knows no lens: dashes, "n/a", numbers that
// are all zero ("0mm f/0.0"), a text without a letter.
bool isLensPlaceholder(const QString &text)
{
    const QString name = text.trimmed();
    static const QStringList placeholders = {u"n/a"_s, u"none"_s, u"----"_s, u"k or m lens"_s, u"m-42 or no lens"_s,
                                             u"a series lens"_s};
    if (name.isEmpty() || placeholders.contains(name.toLower()))
        return true;
    const bool hasLetter = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
    const bool hasDigit = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
    const bool onlyZeros = hasDigit && std::all_of(name.begin(), name.end(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    return !hasLetter || onlyZeros;
}

} // namespace

ShowInfoItem makeShowInfoItem(const QString &label, const QString &value)
{
    return {{kShowInfoLabel, label}, {kShowInfoValue, value}};
}

std::optional<QString> PhotoBasicEntity::_tag(const QString &name) const
{
    if (!exif || !exif->contains(name))
        return std::nullopt;
    return exif->value(name);
}

void PhotoBasicEntity::initExifData(const QVariantMap &document, const QDateTime &lastModified,
                                    std::optional<qint64> byteCount, const QString &filePath)
{
    this->lastModified = lastModified;
    fileSize = byteCount;
    fileName = QFileInfo(filePath).fileName();
    if (document.isEmpty())
        return;

    if (const auto value = parseInteger(document.value(u"height"_s).toString()))
        height = value;
    if (const auto value = parseInteger(document.value(u"width"_s).toString()))
        width = value;
    const auto blockWidth = parseInteger(document.value(u"jpegBlockWidth"_s).toString());
    const auto blockHeight = parseInteger(document.value(u"jpegBlockHeight"_s).toString());
    if (blockWidth && blockHeight && *blockWidth >= 8 && *blockWidth <= 32 && *blockHeight >= 8 && *blockHeight <= 32)
        jpegBlock = QSize(*blockWidth, *blockHeight);
    if (document.contains(u"exif"_s)) {
        QMap<QString, QString> tags;
        const QVariantMap exifMap = document.value(u"exif"_s).toMap();
        for (auto it = exifMap.cbegin(); it != exifMap.cend(); ++it)
            tags.insert(it.key(), it.value().toString());
        exif = tags;
    }

    cameraMake = _tag(u"Make"_s);
    cameraModel = _tag(u"Model"_s);
    software = _tag(u"Software"_s);
    const QVariantMap camera = document.value(u"camera"_s).toMap();
    shootDateTime = _readShootDateTime(camera.value(u"shotAt"_s).toMap());
    flash = parseInteger(_tag(u"Flash"_s).value_or(u"0"_s)).value_or(0) > 0;

    const QString focalLengthTag = _tag(u"FocalLength"_s).value_or(QString());
    const auto focal = CommonUtils::evelSimpleDivisionExpression(focalLengthTag);
    if (!focalLengthTag.trimmed().isEmpty() && focal)
        focalLength = CommonUtils::toFixed(*focal, 2).remove(u".00"_s);

    _readExposure(_tag(u"ExposureTime"_s).value_or(QString()));

    fNumber = _tag(u"FNumber"_s);
    if (fNumber && !fNumber->isEmpty()) {
        if (const auto aperture = CommonUtils::evelSimpleDivisionExpression(*fNumber))
            fNumber = CommonUtils::toFixed(*aperture, 1);
    }

    isoSpeedRatings = _tag(u"ISOSpeedRatings"_s);
    lensMake = _tag(u"LensMake"_s);
    lensModel = _tag(u"LensModel"_s);
    // The camera's EXIF first; maker notes and XMP fill what it leaves out.
    // A placeholder ("----" from a body with an adapted manual lens) is no lens.
    if (lensModel && isLensPlaceholder(*lensModel))
        lensModel = std::nullopt;
    if (!lensModel && !camera.value(u"lens"_s).toString().trimmed().isEmpty())
        lensModel = camera.value(u"lens"_s).toString().trimmed();

    for (const QString &tag : {u"BodySerialNumber"_s, u"SerialNumber"_s}) {
        if (const QString serial = _tag(tag).value_or(QString()).trimmed(); !serial.isEmpty() && !bodySerialNumber)
            bodySerialNumber = serial;
    }
    if (!bodySerialNumber && !camera.value(u"serialNumber"_s).toString().isEmpty())
        bodySerialNumber = camera.value(u"serialNumber"_s).toString();

    std::optional<QSize> sizeAsShot;
    if (const int w = camera.value(u"imageWidthAsShot"_s).toInt(), h = camera.value(u"imageHeightAsShot"_s).toInt(); w > 0 && h > 0)
        sizeAsShot = QSize(w, h);
    if (const auto equivalent = equivalentFocalLength(exif.value_or(QMap<QString, QString>()), focal, sizeAsShot,
                                                      QSize(width.value_or(0), height.value_or(0))))
        focalLength35mm = QString::number(*equivalent);

    _readLocation(_tag(u"GPSLatitude"_s).value_or(QString()), _tag(u"GPSLongitude"_s).value_or(QString()),
                  _tag(u"GPSLatitudeRef"_s).value_or(QString()), _tag(u"GPSLongitudeRef"_s).value_or(QString()));

    shown.brand = cameraMake ? brandOfMaker(*cameraMake) : std::nullopt;
    showInfoList = _getShowInfo();
}

void PhotoBasicEntity::_readExposure(const QString &tag)
{
    if (tag.trimmed().isEmpty() || !tag.contains(u'/'))
        return;
    const auto seconds = CommonUtils::evelSimpleDivisionExpression(tag);
    if (!seconds || *seconds <= 0)
        return;
    if (*seconds >= 1) {
        // Long exposures read as whole seconds ("2" shows as 2s): the
        // reciprocal form would show 1/0.
        exposureTime = CommonUtils::toFixed(*seconds, 1).remove(u".0"_s);
        return;
    }
    if (*seconds > 0.5) {
        // Between 1/2 s and 1 s the reciprocal truncates to 1/1: show the
        // decimal seconds (4/5 is 0.8), at most two places.
        QString text = CommonUtils::toFixed(*seconds, 2);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        exposureTime = text;
        return;
    }
    // a/b is 1/(b/a); dividing the parts directly keeps 10/3000 at 1/300
    // where inverting the rounded quotient would give 1/299.
    const QStringList parts = tag.split(u'/');
    const double reciprocal = parts[1].trimmed().toDouble() / parts[0].trimmed().toDouble();
    exposureTime = u"1/"_s + QString::number(qint64(std::trunc(reciprocal)));
}

void PhotoBasicEntity::_readLocation(const QString &latitudeTag, const QString &longitudeTag,
                                     const QString &latitudeRef, const QString &longitudeRef)
{
    if (latitudeTag.isEmpty() || longitudeTag.isEmpty())
        return;
    const auto latitudeDegrees = decimalDegrees(latitudeTag);
    const auto longitudeDegrees = decimalDegrees(longitudeTag);
    if (!latitudeDegrees || !longitudeDegrees)
        return;
    // Beyond the poles or the date line is no position on Earth.
    if (!(*latitudeDegrees <= 90.0) || !(*longitudeDegrees <= 180.0))
        return;
    // South and west are negative, as the lookup and the map expect.
    const auto sign = [](const QString &ref, QChar negative) {
        return ref.trimmed().startsWith(negative, Qt::CaseInsensitive) ? -1.0 : 1.0;
    };
    latitude = CommonUtils::toFixed(sign(latitudeRef, u'S') * *latitudeDegrees, 9);
    longitude = CommonUtils::toFixed(sign(longitudeRef, u'W') * *longitudeDegrees, 9);
    gpsInfo = *longitude + u", "_s + *latitude;
}

std::optional<QDateTime> PhotoBasicEntity::_readShootDateTime(const QVariantMap &shotAt) const
{
    const auto fields = exifDateFields(shotAt.value(u"dateTime"_s).toString());
    if (!fields) {
        const std::optional<QString> recorded = _tag(u"DateTimeOriginal"_s);
        return isUnsetClock(recorded) ? std::nullopt : convertToDateTime(recorded);
    }
    // The photo's own zone: its clock time stays as the camera showed it,
    // built straight in that zone (a time the computer's zone skips at a
    // change of summer time is still the photo's time).
    std::optional<QDateTime> shot;
    static const QRegularExpression zone(u"^([+-])([0-9]{2}):([0-9]{2})$"_s);
    const QRegularExpressionMatch match = zone.match(shotAt.value(u"offset"_s).toString());
    const int offsetSeconds = match.hasMatch() ? match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60 : -1;
    if (offsetSeconds >= 0 && offsetSeconds <= 14 * 3600)
        shot = QDateTime(fields->first, fields->second, Qt::OffsetFromUTC,
                         match.captured(1) == u"-"_s ? -offsetSeconds : offsetSeconds);
    else
        shot = QDateTime(fields->first, fields->second, Qt::LocalTime);
    // A fraction of a second: its first three digits are milliseconds.
    const QString fraction = shotAt.value(u"subSeconds"_s).toString().left(3).leftJustified(3, u'0');
    if (const auto milliseconds = parseInteger(fraction); milliseconds && *milliseconds > 0 && shot->isValid())
        *shot = shot->addMSecs(*milliseconds);
    return shot;
}

std::optional<QDateTime> PhotoBasicEntity::convertToDateTime(const std::optional<QString> &text)
{
    const auto fields = exifDateFields(text);
    if (!fields)
        return std::nullopt;
    return QDateTime(fields->first, fields->second, Qt::LocalTime);
}

ShowInfoListRef PhotoBasicEntity::setAndGetOriginShowInfo()
{
    showInfoList = _getShowInfo();
    return showInfoList;
}

ShowInfoListRef PhotoBasicEntity::_getShowInfo() const
{
    auto list = std::make_shared<ShowInfoList>();
    if (fileName.isEmpty())
        return list;
    for (const FrameText &text : frameTexts()) {
        if (const std::optional<QString> value = text.formatter.format(text.field(*this)))
            list->append(makeShowInfoItem(text.key, *value));
    }
    return list;
}
