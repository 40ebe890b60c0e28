#pragma once
// The focal length a lens would need on 35 mm film for the same view.

#include <QMap>
#include <QSize>
#include <QString>

#include <optional>

// The 35 mm-equivalent focal length in whole millimetres: EXIF's
// FocalLengthIn35mmFilm when it states one; else focalLengthMm times the
// ratio of the 35 mm frame's diagonal to the sensor's, the sensor measured
// from the focal-plane resolution and the picture's size at the shot
// (sizeAsShot, as maker notes record it, when its sides have the ratio of
// the photo's own pixelSize; else EXIF's PixelX/YDimension, when no program
// changed the file after the shot (its DateTime is the DateTimeOriginal) or
// they are larger than the photo's pixels).
// None when neither is known, or when the sensor so measured is smaller or
// larger than any camera's: then the pixel size is not the camera's own (a
// downsized copy that rewrote it), and the result would be far off.
std::optional<int> equivalentFocalLength(const QMap<QString, QString> &exif, std::optional<double> focalLengthMm,
                                         std::optional<QSize> sizeAsShot, QSize pixelSize);
