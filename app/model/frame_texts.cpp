/*
 * Defines the table of texts a frame can carry: for each, its key, label, the function that takes
 * its value from a photo, and how a unit is put to it. A value passes through the row's field
 * function, which prefers what the photographer chose to show over what the photo recorded, and
 * then through the row's format. The table is built once and not changed, so the lookups at the
 * end hand out pointers into it. Where a missing value and an empty one must differ, an unset
 * optional stands for the first.
 */
#include "model/frame_texts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "l10n.h"
#include "model/border_setting_info.h"
#include "model/photo_basic_entity.h"
#include "model/text_forms.h"
#include "utils/byte_counts.h"
#include "utils/constant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Presence = FrameTextFormat::Presence;

std::optional<QString> dateText(const std::optional<QDateTime> &date)
{
    if (!date)
        return std::nullopt;
    return date->toString(Constants::dateFormat());
}

// Digits with at most one separator and more digits: "50", "2.8", "2,8" and "1/250" match, while
// "f/2", "35 mm" and an empty text do not. Blanks are not allowed for, so callers trim first.
bool isBareNumber(const QString &text)
{
    static const QRegularExpression bareNumber(u"^[0-9]+([.,/][0-9]+)?$"_s);
    return bareNumber.match(text).hasMatch();
}

// The 35 mm equivalent of the focal length the frame shows: the photo's,
// or for a focal length the photographer's gear gives, that length times the
// camera's crop factor (the photo's equivalent over its recorded length);
// none when the factor is not known.
std::optional<QString> shownEquivalent(const PhotoBasicEntity &e)
{
    if (!e.shown.focalLength)
        return e.focalLength35mm;
    const double shown = e.shown.focalLength->toDouble();
    const double recorded = e.focalLength.value_or(QString()).toDouble();
    const double equivalent = e.focalLength35mm.value_or(QString()).toDouble();
    if (shown <= 0 || recorded <= 0 || equivalent <= 0)
        return std::nullopt;
    // A photo recorded at 50 with an equivalent of 75 has a factor of 1.5; a shown length of 35
    // then gives 52.5, rounded to 53.
    return QString::number(std::lround(shown * equivalent / recorded));
}

QString numberOrEmpty(const std::optional<int> &number)
{
    return number ? QString::number(*number) : QString();
}

// The two differ only for a missing value: this one gives an empty text, kWhenSet gives none at
// all.
const FrameTextFormat kAsItIs{{}, {}, Presence::always};
const FrameTextFormat kWhenSet{{}, {}, Presence::whenSet};

FrameTextFormat unitAfter(const QString &unit)
{
    return {{}, unit, Presence::always};
}

FrameTextFormat unitBefore(const QString &unit)
{
    return {unit, {}, Presence::always};
}

// One row; the frame settings' field, the Border Settings row and its unit
// only for the texts the frame carries.
FrameText row(const QString &key, QString (S::*label)() const,
              std::optional<QString> (*field)(const PhotoBasicEntity &), const FrameTextFormat &formatter,
              QString BorderSettingInfo::*borderField = nullptr, int borderRow = 0, const QString &rowUnit = {},
              bool basicInfoLine = true)
{
    // Row number 0, the default, keeps a text out of borderSettingRows.
    return {key, label, field, formatter, borderField, borderRow, rowUnit, basicInfoLine};
}

} // namespace

std::optional<QString> FrameTextFormat::format(const std::optional<QString> &value) const
{
    // Only an unset value is dropped here. One that is set but blank gives an empty text below,
    // whatever the presence.
    if (!value && presence == Presence::whenSet)
        return std::nullopt;
    // A missing value is an empty text: a unit alone ("mm", "f/") says nothing.
    if (!value || value->trimmed().isEmpty())
        return QString();
    // Keeps a unit from being added to a text that already says more than a number. Formats
    // without this choice put their unit to any text that is not blank, so "1/250" becomes
    // "1/250s".
    if (unitOnNumbersOnly && !isBareNumber(value->trimmed()))
        return *value;
    return prefix + *value + suffix;
}

// For text the user typed, where format is for values read from the photo. Here a unit goes to
// bare numbers in every format, whether or not unitOnNumbersOnly is set.
QString FrameTextFormat::withUnit(const QString &text) const
{
    const QString written = text.trimmed();
    // The unit alone, also without its blank ("ISO"), is no value.
    QString value = written;
    const QString trimmedPrefix = prefix.trimmed();
    const QString trimmedSuffix = suffix.trimmed();
    if (!trimmedPrefix.isEmpty() && value.startsWith(trimmedPrefix, Qt::CaseInsensitive))
        value.remove(0, trimmedPrefix.size());
    if (!trimmedSuffix.isEmpty() && value.endsWith(trimmedSuffix, Qt::CaseInsensitive))
        value.chop(trimmedSuffix.size());
    if (value.trimmed().isEmpty())
        return QString();
    // A bare number gets its unit; anything else the user wrote ("F2",
    // "35 mm") stays as written.
    return isBareNumber(written) ? prefix + written + suffix : written;
}

QString FrameText::localizedLabel() const
{
    // The catalogue is asked at each call, so the static table holds no text of any one language.
    return (S::current().*label)();
}

std::optional<QString> FrameText::recordedField(const PhotoBasicEntity &entity) const
{
    // With nothing shown differently, the field already gives the recorded value and the copy of
    // the entity is saved.
    if (entity.shown == PhotoBasicEntity::ShownNames())
        return field(entity);
    PhotoBasicEntity recorded = entity;
    // Clearing the shown names makes the same field function fall back to the photo's data; the
    // brand, for one, becomes the maker's name again. The display choices are kept, so dates and
    // focal lengths are still written in the chosen form.
    recorded.shown = {};
    return field(recorded);
}

const QList<FrameText> &frameTexts()
{
    using E = PhotoBasicEntity;
    using B = BorderSettingInfo;
    namespace K = FrameTextKey;
    // The row numbers order the Border Settings rows and are independent of the order here: the
    // shooting date stands before the focal length but has row 8.
    static const QList<FrameText> texts = {
        row(
            K::fileName, &S::fileName, [](const E &e) { return std::optional(e.fileName); }, kAsItIs),
        row(K::fileSize, &S::fileSize,
            [](const E &e) {
                // An unset size must stay unset, since whenSet then leaves the text out instead of
                // giving an empty one.
                return e.fileSize ? std::optional(convertBytesToXB(*e.fileSize, TrafficLight::mb)) : std::nullopt;
            },
            {{}, u" MB"_s, Presence::whenSet}),
        row(
            K::lastModified, &S::lastModified, [](const E &e) { return dateText(e.lastModified); }, kWhenSet),
        row(
            K::imageSize, &S::imageSize,
            [](const E &e) { return std::optional(numberOrEmpty(e.width) + u'x' + numberOrEmpty(e.height)); }, kAsItIs),
        row(
            K::cameraMake, &S::cameraMake, [](const E &e) { return e.cameraMake; }, kAsItIs),
        // The brand starts as the maker's name; the user may write another.
        // The maker's line already shows it, so Basic Information leaves it out.
        row(
            K::cameraBrand, &S::cameraBrand, [](const E &e) { return e.shown.brand ? e.shown.brand : e.cameraMake; }, kAsItIs, &B::cameraBrand, 1, {},
            false),
        row(
            K::cameraModel, &S::cameraModel, [](const E &e) { return e.shown.model ? e.shown.model : e.cameraModel; }, kAsItIs, &B::cameraModel, 2),
        row(
            K::software, &S::software, [](const E &e) { return e.software; }, kAsItIs),
        row(
            K::shootDateTime, &S::shootingDate,
            [](const E &e) {
                // Written out in the chosen date form and language here, so the format adds
                // nothing.
                return e.shootDateTime
                           ? std::optional(shootingDateText(*e.shootDateTime, e.display.date, e.display.language))
                           : std::nullopt;
            },
            kAsItIs,
            &B::shootDateTime, 8),
        row(
            K::flashLight, &S::flashLight,
            [](const E &e) { return e.flash ? std::optional(*e.flash ? u"open"_s : u"close"_s) : std::nullopt; },
            kAsItIs),
        row(
            K::focalLength, &S::focalLength,
            [](const E &e) {
                // Length and equivalent must belong together, so shownEquivalent makes the same
                // choice between shown and recorded length. The display choice may yield more than
                // a bare number, hence the true below: "50" becomes "50mm", a longer text stays as
                // it is.
                return focalLengthText(e.shown.focalLength ? e.shown.focalLength : e.focalLength, shownEquivalent(e),
                                       e.display.focalLength);
            },
            {{}, u"mm"_s, Presence::always, true},
            &B::focalLength, 3, u" (mm)"_s),
        row(
            K::exposureTime, &S::exposureTime, [](const E &e) { return e.exposureTime; }, unitAfter(u"s"_s),
            &B::exposureTime, 6),
        row(
            K::fNumber, &S::fNumber, [](const E &e) { return e.shown.fNumber ? e.shown.fNumber : e.fNumber; }, unitBefore(u"f/"_s),
            &B::fNumber, 7),
        row(
            K::isoSpeed, &S::isoSpeed, [](const E &e) { return e.isoSpeedRatings; }, unitBefore(u"ISO "_s),
            &B::isoSpeed, 5),
        row(
            K::lensMake, &S::lensMake, [](const E &e) { return e.lensMake; }, kWhenSet),
        row(
            K::lensModel, &S::lensModel, [](const E &e) { return e.shown.lens ? e.shown.lens : e.lensModel; }, kAsItIs, &B::lensModel, 4),
        row(
            K::gpsInfo, &S::gpsInfo, [](const E &e) { return e.gpsInfo; }, kWhenSet, &B::gpsInfo),
    };
    return texts;
}

// Null for a key the table does not have, so callers check before use.
const FrameText *findFrameText(const QString &key)
{
    for (const FrameText &text : frameTexts()) {
        if (text.key == key)
            return &text;
    }
    return nullptr;
}

QList<const FrameText *> borderSettingRows()
{
    QList<const FrameText *> rows;
    for (const FrameText &text : frameTexts()) {
        // The GPS text has a border field but no row number, so it is left out here.
        if (text.borderRow > 0)
            rows.append(&text);
    }
    // Sorted by row number, which puts brand, model, focal length and lens first, then ISO,
    // exposure time, f-number and date. The sort is not stable, so each row needs a number of its
    // own for a fixed order.
    std::ranges::sort(rows, {}, &FrameText::borderRow);
    return rows;
}
