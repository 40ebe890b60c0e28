/*
 * Turns an address text's GPS position into one request to GpsService, holding the text's id in
 * _pending until the answer is emitted. Only the id travels with the answer, so writePlace
 * searches the photos for the text again.
 */
#include "service/place_lookup.h"

#include "service/gps_service.h"

using namespace Qt::Literals::StringLiterals;

namespace {

CustomTextRef customTextOf(const ImageDetailInfo &photo, qint64 id)
{
    for (const CustomTextRef &custom : photo.borderSettingInfo.customTextList) {
        if (custom->id == id)
            return custom;
    }
    return nullptr;
}

} // namespace

bool PlaceLookup::lookUp(const ImageDetailInfo &photo, qint64 customTextId)
{
    // addressLookedUp is set only in writePlace, so until then _pending is what stops a second
    // request.
    if (_shutDown || _pending.contains(customTextId))
        return false;
    const CustomTextRef custom = customTextOf(photo, customTextId);
    if (!custom || custom->type != CustomText::kTypeAddress || custom->addressLookedUp)
        return false;
    const QString &position = photo.borderSettingInfo.gpsInfo;
    const QStringList parts = position.split(u',');
    // "12.5, 41.9" gives "12.5" and "41.9" once trimmed; without a comma there is one part and
    // nothing is asked.
    if (position.isEmpty() || parts.size() < 2)
        return false;
    _pending.append(customTextId);
    GpsService::getGpsInfo(parts[0].trimmed(), parts[1].trimmed(), this,
                           [this, customTextId](const QVariantMap &answer) {
                               // Removed before emitting, so isLookingUp() no longer counts this
                               // text when receivers run.
                               if (!_pending.removeOne(customTextId))
                                   return; // shut down meanwhile
                               // Keys absent from the answer come out as empty strings.
                               emit answered(customTextId,
                                             answer.value(u"data"_s).toMap().value(u"desc"_s).toString(),
                                             answer.value(u"error"_s).toString());
                           });
    return true;
}

void PlaceLookup::shutdown()
{
    _shutDown = true;
    _pending.clear();
}

ImageDetailInfoRef PlaceLookup::writePlace(const QList<ImageDetailInfoRef> &photos, qint64 customTextId,
                                           const QString &place)
{
    for (const ImageDetailInfoRef &photo : photos) {
        if (const CustomTextRef custom = customTextOf(*photo, customTextId)) {
            // Set for an empty place too, so lookUp then refuses this text.
            custom->addressLookedUp = true;
            if (!place.isEmpty())
                custom->text = place;
            return photo;
        }
    }
    return nullptr;
}
