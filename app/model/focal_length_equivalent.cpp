#include "model/focal_length_equivalent.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The 36 x 24 mm frame's diagonal.
constexpr double kFullFrameDiagonalMm = 43.2666;
// The smallest sensors that record a focal-plane resolution (1/3.2 inch
// type, 5.7 mm) and the largest of medium-format backs (54 x 40 mm, 67 mm),
// with a margin.
constexpr double kSmallestSensorDiagonalMm = 5.0;
constexpr double kLargestSensorDiagonalMm = 70.0;
// Beyond any lens: a larger number is a damaged tag.
constexpr double kLongestFocalLengthMm = 10000.0;

// A tag's number, written as a fraction (a rational) or a plain number (an integer).
std::optional<double> positiveNumber(const QMap<QString, QString> &exif, const QString &tag)
{
    const QString text = exif.value(tag).trimmed();
    bool plain = false;
    const double number = text.toDouble(&plain);
    const auto value = plain ? std::optional(number) : CommonUtils::evelSimpleDivisionExpression(text);
    if (!value || !std::isfinite(*value) || *value <= 0)
        return std::nullopt;
    return value;
}

// Millimetres per unit of the focal-plane resolution: inches when the tag
// is absent, as EXIF defines.
std::optional<double> millimetresPerUnit(const QMap<QString, QString> &exif)
{
    const QString unit = exif.value(u"FocalPlaneResolutionUnit"_s, u"2"_s).trimmed();
    if (unit == u"2"_s)
        return 25.4;
    if (unit == u"3"_s)
        return 10.0;
    if (unit == u"4"_s)
        return 1.0;
    if (unit == u"5"_s)
        return 0.001;
    return std::nullopt;
}

// Whether two sizes have the same ratio of their long side to their short
// one, within 2 %: a picture and a downsized copy of it. (Some maker notes
// record an autofocus frame of another shape beside the picture's size.)
bool sameShape(QSize a, QSize b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const double ratioA = double(std::max(a.width(), a.height())) / std::min(a.width(), a.height());
    const double ratioB = double(std::max(b.width(), b.height())) / std::min(b.width(), b.height());
    return std::abs(ratioA / ratioB - 1.0) <= 0.02;
}

// The picture's size as the camera took it. The maker notes' record of it,
// when it has the photo's shape; else EXIF's PixelX/YDimension when the
// file is the camera's own (no program changed it later than the shot: a
// program that makes a smaller copy writes the copy's size there, and the
// sensor would measure small), or when it is larger than the photo's own
// pixels (a copy that kept the camera's size).
std::optional<std::pair<double, double>> pictureSizeAtTheShot(const QMap<QString, QString> &exif,
                                                              std::optional<QSize> sizeAsShot, QSize pixelSize)
{
    if (sizeAsShot && sameShape(*sizeAsShot, pixelSize))
        return std::pair(double(sizeAsShot->width()), double(sizeAsShot->height()));
    const auto width = positiveNumber(exif, u"PixelXDimension"_s);
    const auto height = positiveNumber(exif, u"PixelYDimension"_s);
    if (!width || !height)
        return std::nullopt;
    const QString changed = exif.value(u"DateTime"_s).trimmed();
    const bool cameraOriginal = changed.isEmpty() || changed == exif.value(u"DateTimeOriginal"_s).trimmed();
    const bool largerThanThePhoto = std::max(*width, *height) > std::max(pixelSize.width(), pixelSize.height());
    if (!cameraOriginal && !largerThanThePhoto)
        return std::nullopt;
    return std::pair(*width, *height);
}

std::optional<double> sensorDiagonalMm(const QMap<QString, QString> &exif, std::optional<QSize> sizeAsShot,
                                       QSize pixelSize)
{
    const auto xResolution = positiveNumber(exif, u"FocalPlaneXResolution"_s);
    const auto yResolution = positiveNumber(exif, u"FocalPlaneYResolution"_s).value_or(xResolution.value_or(0));
    const auto perUnit = millimetresPerUnit(exif);
    const auto pixels = pictureSizeAtTheShot(exif, sizeAsShot, pixelSize);
    if (!xResolution || yResolution <= 0 || !perUnit || !pixels)
        return std::nullopt;
    const double widthMm = pixels->first / *xResolution * *perUnit;
    const double heightMm = pixels->second / yResolution * *perUnit;
    return std::hypot(widthMm, heightMm);
}

} // namespace

std::optional<int> equivalentFocalLength(const QMap<QString, QString> &exif, std::optional<double> focalLengthMm,
                                         std::optional<QSize> sizeAsShot, QSize pixelSize)
{
    if (const auto stated = positiveNumber(exif, u"FocalLengthIn35mmFilm"_s); stated && *stated < kLongestFocalLengthMm)
        return int(std::lround(*stated));
    if (!focalLengthMm || !std::isfinite(*focalLengthMm) || *focalLengthMm <= 0)
        return std::nullopt;
    const auto diagonal = sensorDiagonalMm(exif, sizeAsShot, pixelSize);
    if (!diagonal || !(*diagonal >= kSmallestSensorDiagonalMm && *diagonal <= kLargestSensorDiagonalMm))
        return std::nullopt;
    const double equivalent = *focalLengthMm * kFullFrameDiagonalMm / *diagonal;
    if (!(equivalent < kLongestFocalLengthMm))
        return std::nullopt;
    return int(std::lround(equivalent));
}
