#include "model/border_setting_info.h"

#include "l10n.h"
#include "model/camera_brands.h"
#include "model/camera_logo_store.h"
#include "model/frame_texts.h"

using namespace Qt::Literals::StringLiterals;

BorderSettingInfo::BorderSettingInfo()
{
    loadCameraLogo();
}

namespace {

QString BorderSettingInfo::*textFieldOf(const QString &key)
{
    const FrameText *text = findFrameText(key);
    return text ? text->borderField : nullptr;
}

} // namespace

QString *BorderSettingInfo::textFor(const QString &key)
{
    QString BorderSettingInfo::*field = textFieldOf(key);
    return field ? &(this->*field) : nullptr;
}

QString BorderSettingInfo::textOf(const QString &key) const
{
    QString BorderSettingInfo::*field = textFieldOf(key);
    return field ? this->*field : QString();
}

void BorderSettingInfo::initData(const ShowInfoListRef &list)
{
    basicInfoMapList = list;
    for (const ShowInfoItem &item : list ? *list : ShowInfoList()) {
        const QString label = item.value(kShowInfoLabel);
        const auto value = item.contains(kShowInfoValue) ? std::optional(item.value(kShowInfoValue)) : std::nullopt;
        if (label == FrameTextKey::cameraMake) {
            selectLogo = _getMatchLogo(value);
        } else if (QString *field = textFor(label); field && value) {
            *field = *value;
        }
    }
    // An empty brand takes the matched logo's name; "Others" names no brand,
    // so a photo without a maker has none.
    if (cameraBrand.isEmpty() && !selectLogo.isEmpty() && selectLogo.compare(kNoLogo, Qt::CaseInsensitive) != 0)
        cameraBrand = selectLogo;
    isInitialized = true;
}

namespace {

// One exposure value of the frame's line in its display form, with the unit
// the show-info list puts before or after the number ("f/2.8", "50mm"), also
// when the user typed the number alone; empty when it holds nothing but its
// unit (the photo has no such value, or the user cleared it).
QString exposurePartText(const BorderSettingInfo &border, const QString &key)
{
    const FrameText *text = findFrameText(key);
    return text ? text->formatter.withUnit(border.textOf(key)) : QString();
}

} // namespace

QString BorderSettingInfo::getRightInfo() const
{
    QStringList lens;
    for (const QString &key : {FrameTextKey::focalLength, FrameTextKey::fNumber, FrameTextKey::exposureTime}) {
        if (const QString text = exposurePartText(*this, key); !text.isEmpty())
            lens.append(text);
    }
    const QString iso = exposurePartText(*this, FrameTextKey::isoSpeed);
    const QString line = lens.join(u' ');
    if (line.isEmpty() || iso.isEmpty())
        return line + iso;
    return line + u"  "_s + iso;
}

CammeraLogoRef BorderSettingInfo::setSelectLogo(const QString &value)
{
    selectLogo = value;
    return getSelectLogoItem();
}

CammeraLogoRef BorderSettingInfo::getSelectLogoItem() const
{
    if (selectLogo.isEmpty())
        return nullptr;
    for (const CammeraLogoRef &logo : cameraLogoOptions) {
        if (logo->value == selectLogo)
            return logo;
    }
    return nullptr;
}

void BorderSettingInfo::loadCameraLogo()
{
    const QList<CammeraLogoRef> customLogos = CameraLogoStore::loadLogoList();
    QList<CammeraLogoRef> options = CameraLogoStore::cameraLogoOptions();
    const QString customMark = S::current().customLogo();
    for (const CammeraLogoRef &logo : customLogos) {
        logo->label = logo->label + u" ("_s + customMark + u')';
        options.append(logo);
    }
    cameraLogoOptions = options;
}

namespace {

// The form a brand and a logo's value are compared in: lower case, without
// blanks ("Phase One" finds the logo "PhaseOne").
QString logoMatchingForm(const QString &text)
{
    QString form = text.toLower();
    form.removeIf([](QChar c) { return c.isSpace(); });
    return form;
}

} // namespace

QString BorderSettingInfo::_getMatchLogo(const std::optional<QString> &cameraMake)
{
    if (!cameraMake || cameraLogoOptions.isEmpty())
        return kNoLogo;
    // The brand first: "FUJI PHOTO FILM CO., LTD." is Fujifilm. Then the name
    // as recorded, so that a custom logo named after it ("LGE") still
    // matches. A logo value the user chose stands for itself.
    const std::optional<QString> brand = brandOfMaker(*cameraMake);
    for (const QString &name : brand ? QStringList{*brand, *cameraMake} : QStringList{*cameraMake}) {
        const QString form = logoMatchingForm(name);
        for (const CammeraLogoRef &logo : cameraLogoOptions) {
            if (form.contains(logoMatchingForm(logo->value)))
                return logo->value;
        }
    }
    return kNoLogo;
}
