#pragma once
// The texts, logo choice and custom texts of one photo's frame.

#include <QList>
#include <QString>

#include <memory>

#include "model/camera_logo_entity.h"
#include "model/photo_basic_entity.h"

// One text the user added to a frame.
struct CustomText {
    static inline const QString kTypeAddress = QStringLiteral("address");
    static inline const QString kTypeCommon = QStringLiteral("common");

    QString type; // kTypeAddress or kTypeCommon
    QString text;
    qint64 id = 0; // creation time in ms; its decimal form keys the text's frame item
    // An address text is looked up once; a rebuilt panel (a language change)
    // keeps what the lookup or the user put there.
    bool addressLookedUp = false;

    QString key() const { return QString::number(id); }
};
using CustomTextRef = std::shared_ptr<CustomText>;

class BorderSettingInfo {
public:
    static inline const QString kNoLogo = QStringLiteral("Others");

    // The logo options every photo chooses from: built-in entries, then custom
    // ones. Shared by the whole process; rebuilt by loadCameraLogo.
    static inline QList<CammeraLogoRef> cameraLogoOptions;

    // Rebuilds cameraLogoOptions, as every new record does.
    BorderSettingInfo();

    QString selectLogo;
    QString cameraBrand;
    QString cameraModel;
    QString focalLength;
    QString lensModel;
    QString isoSpeed;
    QString exposureTime;
    QString fNumber;
    QString shootDateTime;
    QString gpsInfo;
    QList<CustomTextRef> customTextList;
    bool isInitialized = false;
    // The show-info list initData was last given: the photo entity's own list.
    ShowInfoListRef basicInfoMapList;

    // Takes the texts and the logo choice from a show-info list and remembers
    // the list. An empty brand text becomes the chosen logo's name, unless the
    // logo is "Others". Custom texts and laid-out items are left alone.
    void initData(const ShowInfoListRef &list);

    // The text field a show-info key fills ("cameraBrand" ... "gpsInfo"); null
    // for any other key.
    QString *textFor(const QString &key);
    // The text of that field; empty for any other key.
    QString textOf(const QString &key) const;

    // The exposure line of the frame: focal length, aperture, exposure time
    // and, after two blanks, ISO. A value the photo does not have (its text
    // is empty or only its unit, "mm", "f/", "s", "ISO ") is left out with
    // its separator; no value at all gives an empty line. A value typed
    // without its unit is shown with it ("2.8" as "f/2.8").
    QString getRightInfo() const;

    CammeraLogoRef setSelectLogo(const QString &value);
    // The first option whose value is selectLogo exactly; null when none is or
    // selectLogo is empty.
    CammeraLogoRef getSelectLogoItem() const;

    // Replaces the shared options by the built-in logos followed by the custom
    // store's entries, labelled with the localised "Custom Logo" mark.
    static void loadCameraLogo();

private:
    // The value of the first option the maker's brand contains (ignoring case
    // and blanks), else the first the maker's recorded name contains; "Others"
    // when there is no maker, no option or no match.
    static QString _getMatchLogo(const std::optional<QString> &cameraMake);
};
