// A place answer goes into the address text of the photo that asked, for
// photos whose texts were made within one millisecond too (the desktop and
// the batch look places up through PlaceLookup alike).

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "model/image_detail_info.h"
#include "service/gps_service.h"
#include "service/place_lookup.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct PlacedPhoto {
    const char *name;
    QString position; // "longitude,latitude", as the photo's border settings keep it
    QString place;
};

// Address texts made in one millisecond shared an id: the lookup refused
// every one after the first and the places were dropped without a word.
TEST(PlaceAnswerOwnerTest, PlaceNamesDroppedSilentlyWhenIdsRepeat)
{
    if (GpsService::source() != GpsService::Source::Offline)
        GTEST_SKIP() << "LUMORA_PLACE_SERVICE is set in this environment";
    const PlacedPhoto placed[] = {
        {"shanghai.jpg", u"121.4737,31.2304"_s, u"Shanghai, China"_s},
        {"sydney.jpg", u"151.2093,-33.8688"_s, u"Sydney, New South Wales, Australia"_s},
        {"london.jpg", u"-0.1278,51.5074"_s, u"London, England, United Kingdom"_s},
        {"taipei.jpg", u"121.5654,25.0330"_s, u"Taipei, Taiwan"_s},
    };
    QList<ImageDetailInfoRef> photos;
    PlaceLookup places;
    int asked = 0;
    for (const PlacedPhoto &entry : placed) {
        auto photo =
            std::make_shared<ImageDetailInfo>(QString::fromUtf8(entry.name), PhotoBasicEntity(), ImageThumbnail());
        photo->borderSettingInfo.gpsInfo = entry.position;
        auto text = std::make_shared<CustomText>();
        text->type = CustomText::kTypeAddress;
        text->id = CommonUtils::generateUniqueId();
        photo->borderSettingInfo.customTextList.append(text);
        photos.append(photo);
        asked += places.lookUp(*photo, text->id);
    }
    EXPECT_EQ(asked, photos.size()) << "a lookup was refused";

    QEventLoop loop;
    int answers = 0;
    QObject::connect(&places, &PlaceLookup::answered, &loop, [&](qint64 id, const QString &place, const QString &) {
        PlaceLookup::writePlace(photos, id, place);
        if (++answers == asked)
            loop.quit();
    });
    QTimer::singleShot(20s, &loop, &QEventLoop::quit);
    if (asked > 0)
        loop.exec();

    for (int index = 0; index < photos.size(); ++index) {
        SCOPED_TRACE(placed[index].name);
        EXPECT_EQ(photos[index]->borderSettingInfo.customTextList[0]->text, placed[index].place);
    }
}

} // namespace
