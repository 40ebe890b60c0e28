#pragma once
// The texts a photo's metadata gives: one table, one row per text, from which
// the show-info list, the Border Settings rows and the Basic Information lines
// are built. A new text is one row here.

#include <QList>
#include <QString>

#include <optional>

class BorderSettingInfo;
class PhotoBasicEntity;
class S;

// The fixed keys of the texts and of the frame's items. They are identifiers,
// never translated; code names a text by these constants.
namespace FrameTextKey {
inline const QString fileName = QStringLiteral("fileName");
inline const QString fileSize = QStringLiteral("fileSize");
inline const QString lastModified = QStringLiteral("lastModified");
inline const QString imageSize = QStringLiteral("imageSize");
inline const QString cameraMake = QStringLiteral("cameraMake");
inline const QString cameraBrand = QStringLiteral("cameraBrand");
inline const QString cameraModel = QStringLiteral("cameraModel");
inline const QString software = QStringLiteral("software");
inline const QString shootDateTime = QStringLiteral("shootDateTime");
inline const QString flashLight = QStringLiteral("flashLight");
inline const QString focalLength = QStringLiteral("focalLength");
inline const QString exposureTime = QStringLiteral("exposureTime");
inline const QString fNumber = QStringLiteral("fNumber");
inline const QString isoSpeed = QStringLiteral("isoSpeed");
inline const QString lensMake = QStringLiteral("lensMake");
inline const QString lensModel = QStringLiteral("lensModel");
inline const QString gpsInfo = QStringLiteral("gpsInfo");
// The frame's line of exposure values, made of focal length, aperture,
// exposure time and ISO; an item key, not a show-info text.
inline const QString rightInfo = QStringLiteral("rightInfo");
} // namespace FrameTextKey

// How a metadata value is shown: its unit around it, and whether a photo
// without the value still has the item (then empty: no unit without a value).
struct FrameTextFormat {
    enum class Presence { always, whenSet };

    QString prefix;
    QString suffix;
    Presence presence = Presence::always;
    // Only a bare number gets the unit: a value made of several numbers
    // ("4.15mm (29mm)") carries its units already.
    bool unitOnNumbersOnly = false;

    // The display text of value; none when the item is left out.
    std::optional<QString> format(const std::optional<QString> &value) const;
    // A text as the user wrote it, a bare number with its unit ("2.8" gives
    // "f/2.8", "f/2.8" and "F2" stay); empty when it holds nothing but the
    // unit.
    QString withUnit(const QString &text) const;
};

struct FrameText {
    QString key;
    // The catalogue label shown beside the text.
    QString (S::*label)() const;
    // The metadata field the text is read from, as text (the shooting date
    // and the focal length in the forms the entity's display names, other
    // dates in the application's date format); none when the photo does not
    // have it.
    std::optional<QString> (*field)(const PhotoBasicEntity &entity);
    FrameTextFormat formatter;
    // The frame settings' copy of the text, edited in the Border Settings
    // panel; null for a text the frame does not carry.
    QString BorderSettingInfo::*borderField = nullptr;
    // Position among the Border Settings panel's rows (1 is the first); 0 for
    // a text that has no row there.
    int borderRow = 0;
    // The unit the Border Settings row names after its label ("(mm)").
    QString rowUnit;
    // Shown as a line of the Basic Information panel.
    bool basicInfoLine = true;

    QString localizedLabel() const;
    // The text as the photo records it: the field without the names the
    // frame shows in place of recorded ones (the maker's brand, the
    // photographer's gear).
    std::optional<QString> recordedField(const PhotoBasicEntity &entity) const;
};

// Every text, in the order of the show-info list.
const QList<FrameText> &frameTexts();
// The row of key; null for a key no text has.
const FrameText *findFrameText(const QString &key);
// The rows of the Border Settings panel, in its order.
QList<const FrameText *> borderSettingRows();
