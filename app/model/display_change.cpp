/*
 * Remakes a photo's display-dependent texts by comparison: the texts of the old display are made
 * first, the display is switched, the texts are made again, and the new one goes in only where the
 * old one still stands.
 */
#include "model/display_change.h"

#include "model/frame_texts.h"

namespace {

// The texts whose form the display sets.
const QStringList kDisplayedKeys = {FrameTextKey::focalLength, FrameTextKey::shootDateTime};

QString madeText(const PhotoBasicEntity &entity, const QString &key)
{
    const FrameText *text = findFrameText(key);
    return text ? text->formatter.format(text->field(entity)).value_or(QString()) : QString();
}

bool replaceInList(ShowInfoList &list, const QString &key, const QString &made, const QString &remade)
{
    bool replaced = false;
    for (ShowInfoItem &item : list) {
        if (item.value(kShowInfoLabel) == key && item.value(kShowInfoValue) == made) {
            item[kShowInfoValue] = remade;
            replaced = true;
        }
    }
    return replaced;
}

} // namespace

bool applyMetadataDisplay(ImageDetailInfo &photo, const MetadataDisplay &display)
{
    PhotoBasicEntity &entity = photo.basicEntity;
    if (entity.display == display)
        return false;
    // These must be made before entity.display is overwritten, since madeText reads the entity as
    // it stands. made[i] belongs to kDisplayedKeys[i].
    QStringList made;
    for (const QString &key : kDisplayedKeys)
        made.append(madeText(entity, key));
    entity.display = display;
    // The new display is stored by now, so a photo without a file name leaves here with it but
    // with no text touched.
    if (entity.fileName.isEmpty())
        return false;
    BorderSettingInfo &border = photo.borderSettingInfo;
    bool changed = false;
    for (qsizetype i = 0; i < kDisplayedKeys.size(); ++i) {
        const QString &key = kDisplayedKeys[i];
        const QString remade = madeText(entity, key);
        if (remade == made[i])
            continue;
        // The call stands left of the ||, so a change already noted cannot short-circuit it and
        // leave this list with the old text.
        if (entity.showInfoList)
            changed = replaceInList(*entity.showInfoList, key, made[i], remade) || changed;
        if (border.basicInfoMapList && border.basicInfoMapList != entity.showInfoList)
            changed = replaceInList(*border.basicInfoMapList, key, made[i], remade) || changed;
        if (QString *field = border.textFor(key); field && *field == made[i]) {
            *field = remade;
            changed = true;
        }
    }
    return changed;
}
