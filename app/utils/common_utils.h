#pragma once
// Small utilities of the photo model: fractions, ids, the built-in logo table
// and the custom logo store on disk.

#include <QList>
#include <QString>

#include <optional>

#include "model/camera_logo_entity.h"

class BorderSettingInfo;

// The number a text reads as, in the C locale: whitespace at either end is
// allowed, anything else around or inside the number is not ("1 .5", "1,5",
// "2px"). None for an empty text or a lone "-". Exponents, "inf" and "nan"
// read as Qt reads them.
std::optional<double> parseNumber(const QString &text);

class CommonUtils {
public:
    // The value of a fraction text "a/b"; none for an empty text, anything but
    // exactly two parts, a part that is no number, or a zero denominator.
    static std::optional<double> evelSimpleDivisionExpression(const QString &text);

    // value with exactly `decimals` decimals, ties rounded away from zero.
    static QString toFixed(double value, int decimals);

    // The current time in whole milliseconds since the epoch.
    static qint64 generateUniqueId();

    // The sixteen built-in logos, built once on first use.
    static const QList<CammeraLogoRef> &cameraLogoOptions();

    // The entries of the custom store, new objects on every call. Any fault in
    // the data file (unreadable, malformed, a member missing or of the wrong
    // type) gives no entries at all.
    static QList<CammeraLogoRef> loadLogoList();
    // The entries of a store's content; none when anything in it is faulty.
    static QList<CammeraLogoRef> parseLogoList(const QByteArray &json);

    // Writes the whole custom store at once: the data file is replaced
    // atomically, so an interrupted save leaves the previous store intact.
    // Creates the config folder when missing. False when the write failed.
    static bool saveLogoList(const QList<CammeraLogoRef> &customLogos);

    // Where the image of a custom entry is kept: inside the custom logo folder,
    // named value + "_" + id + ".png", path separators of the value made "_".
    static QString customLogoImagePath(const QString &value, qint64 id);

    // True when path names a file directly inside the custom logo folder.
    static bool isInsideCustomLogoDir(const QString &path);

    // Deletes the file at path if it exists. True when it is gone afterwards;
    // false when the check or the deletion failed. Never throws.
    static bool deleteFile(const QString &path);

    // Deletes a custom entry's image, but only a file inside the custom logo
    // folder: a hand-edited path elsewhere is left alone (answers false).
    static bool deleteCustomLogoImage(const CammeraLogo &logo);

    // The exposure line of a frame: focal length, aperture, exposure time and,
    // after two blanks, ISO.
    static QString getRightInfo(const BorderSettingInfo &border);
};
