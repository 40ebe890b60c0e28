// The photographer's gear: which entries match a photo, the names they give
// it, and how a photo already imported follows a new gear.

#include <gtest/gtest.h>

#include <QVariantMap>

#include "model/frame_texts.h"
#include "model/my_gear.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Names = PhotoBasicEntity::ShownNames;

PhotoBasicEntity photo(const QVariantMap &exif)
{
    PhotoBasicEntity entity;
    entity.initExifData({{u"width"_s, 600}, {u"height"_s, 400}, {u"exif"_s, exif}}, QDateTime::currentDateTime(), 1000,
                        u"/photos/a.jpg"_s);
    return entity;
}

const QVariantMap kD40{{u"Make"_s, u"NIKON CORPORATION"_s},
                       {u"Model"_s, u"NIKON D40"_s},
                       {u"FocalLength"_s, u"18/1"_s},
                       {u"FNumber"_s, u"35/10"_s}};

QVariantMap with(QVariantMap exif, const QString &tag, const QString &value)
{
    exif.insert(tag, value);
    return exif;
}

QString valueOf(const PhotoBasicEntity &entity, const QString &key)
{
    for (const ShowInfoItem &item : *entity.showInfoList) {
        if (item.value(kShowInfoLabel) == key)
            return item.value(kShowInfoValue);
    }
    return u"(none)"_s;
}

} // namespace

// A camera entry renames its camera (by maker and model, blanks and letter
// case aside; a body's serial number wins over the model's entry) and a lens
// entry names the lens the camera records or, for a manual lens, the lens
// on a camera that records none.
TEST(MyGearTest, EntriesNameTheCameraAndTheLensTheyMatch)
{
    const MyGear gear(
        {
            {u" nikon corporation "_s, u"nikon d40"_s, {}, u"Nikon"_s, u"D40"_s},
            {u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"3001234"_s, {}, u"D40 (the old one)"_s},
            {u"Canon"_s, u"Canon EOS R5"_s, {}, {}, u"R5"_s},
        },
        {
            {{}, u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s},
            {u"RF24-70mm"_s, {}, {}, u"RF 24-70 F2.8 L"_s, {}, {}},
            {u"RF24-70mm"_s, u"Canon"_s, u"Canon EOS R6"_s, u"on the R6"_s, {}, {}},
        });
    const QVariantMap r5{{u"Make"_s, u"Canon"_s}, {u"Model"_s, u"Canon EOS R5"_s}, {u"LensModel"_s, u"RF24-70mm"_s}};
    const QVariantMap r6{{u"Make"_s, u"Canon"_s}, {u"Model"_s, u"Canon EOS R6"_s}, {u"LensModel"_s, u"rf24-70mm"_s}};
    const struct {
        const char *name;
        QVariantMap exif;
        Names expected;
    } cases[] = {
        {"model entry and manual lens", kD40, {u"Nikon"_s, u"D40"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s}},
        {"the body's serial number",
         with(kD40, u"BodySerialNumber"_s, u"3001234"_s),
         {std::nullopt, u"D40 (the old one)"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s}},
        {"another body of the model",
         with(kD40, u"BodySerialNumber"_s, u"3009999"_s),
         {u"Nikon"_s, u"D40"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s}},
        {"a recorded lens is no manual lens",
         with(kD40, u"LensModel"_s, u"18-55mm"_s),
         {u"Nikon"_s, u"D40"_s, std::nullopt, std::nullopt, std::nullopt}},
        {"recorded lens", r5, {std::nullopt, u"R5"_s, u"RF 24-70 F2.8 L"_s, std::nullopt, std::nullopt}},
        {"recorded lens on its camera", r6, {std::nullopt, std::nullopt, u"on the R6"_s, std::nullopt, std::nullopt}},
        {"another maker", with(kD40, u"Make"_s, u"NIKON"_s), {}},
        {"no metadata", {}, {}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        PhotoBasicEntity entity = photo(test.exif);
        EXPECT_EQ(gear.namesFor(entity), test.expected);
        gear.applyTo(entity);
        EXPECT_EQ(entity.shown.model, test.expected.model);
        EXPECT_EQ(entity.shown.lens, test.expected.lens);
        EXPECT_EQ(entity.shown.focalLength, test.expected.focalLength);
        EXPECT_EQ(entity.shown.fNumber, test.expected.fNumber);
    }
}

// A camera that records no model (the FLIR thermal camera records only its
// maker) is keyed by its maker with an empty model, for its own names and
// for a manual lens on it: such an entry is never every model of the maker.
TEST(MyGearTest, CameraThatRecordsNoModelIsNamedByItsMakerAlone)
{
    const MyGear gear({{u"FLIR Systems AB"_s, {}, {}, u"FLIR"_s, u"FLIR ONE"_s}},
                      {{{}, u"flir systems ab"_s, {}, u"thermal lens"_s, u"2"_s, u"2.2"_s}});
    const QVariantMap flir{{u"Make"_s, u"FLIR Systems AB"_s}};
    const struct {
        const char *name;
        QVariantMap exif;
        Names expected;
    } cases[] = {
        {"the maker, no model", flir, {u"FLIR"_s, u"FLIR ONE"_s, u"thermal lens"_s, u"2"_s, u"2.2"_s}},
        {"a model of the maker", with(flir, u"Model"_s, u"FLIR E8"_s), {}},
        {"another maker", {{u"Make"_s, u"Canon"_s}}, {}},
        {"no metadata", {}, {}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(gear.namesFor(photo(test.exif)), test.expected);
    }
}

// An entry's empty text gives nothing: the brand table's brand and the
// recorded values stay.
TEST(MyGearTest, EmptyTextsOfAnEntryLeaveTheShownNamesAlone)
{
    PhotoBasicEntity entity = photo(kD40);
    entity.shown.brand = u"Nikon"_s;
    MyGear({{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, {}, u"D40"_s}}, {}).applyTo(entity);
    EXPECT_EQ(entity.shown.brand, u"Nikon"_s);
    EXPECT_EQ(entity.shown.model, u"D40"_s);
    EXPECT_EQ(entity.shown.lens, std::nullopt);
}

// The texts of the frame and Border Settings take the gear's names; the
// recorded values stay what Basic Information shows.
TEST(MyGearTest, TextsShowTheGearsNamesAndKeepTheRecordedOnes)
{
    PhotoBasicEntity entity = photo(kD40);
    MyGear({{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, u"Nikon"_s, u"D40"_s}},
           {{{}, u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"Helios 44-2"_s, u"58"_s, u"2"_s}})
        .applyTo(entity);
    entity.setAndGetOriginShowInfo();
    EXPECT_EQ(valueOf(entity, u"cameraModel"_s), u"D40"_s);
    EXPECT_EQ(valueOf(entity, u"lensModel"_s), u"Helios 44-2"_s);
    EXPECT_EQ(valueOf(entity, u"focalLength"_s), u"58mm"_s);
    EXPECT_EQ(valueOf(entity, u"fNumber"_s), u"f/2"_s);
    EXPECT_EQ(valueOf(entity, u"cameraMake"_s), u"NIKON CORPORATION"_s);
    EXPECT_EQ(findFrameText(u"cameraModel"_s)->recordedField(entity), u"NIKON D40"_s);
    EXPECT_EQ(findFrameText(u"focalLength"_s)->recordedField(entity), u"18"_s);
    EXPECT_EQ(findFrameText(u"fNumber"_s)->recordedField(entity), u"3.5"_s);
    EXPECT_EQ(findFrameText(u"lensModel"_s)->recordedField(entity), std::nullopt);
}

// A new gear for a photo already imported: the texts still as the old gear
// made them take the new names, a text the user edited stays, and a name
// the new gear no longer gives goes back to the recorded value.
TEST(MyGearTest, RegearTakesTheNewNamesExceptEditedTexts)
{
    const MyGear before({{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, {}, u"D40"_s}},
                        {{{}, u"NIKON CORPORATION"_s, u"NIKON D40"_s, u"Helios"_s, u"58"_s, u"2"_s}});
    const MyGear now({{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, {}, u"Nikon D40"_s}}, {});
    PhotoBasicEntity entity = photo(kD40);
    before.applyTo(entity);
    entity.setAndGetOriginShowInfo();
    for (ShowInfoItem &item : *entity.showInfoList) {
        if (item.value(kShowInfoLabel) == u"lensModel"_s)
            item.insert(kShowInfoValue, u"my Helios"_s);
    }

    EXPECT_TRUE(MyGear::regear(entity, &before, &now));

    EXPECT_EQ(valueOf(entity, u"cameraModel"_s), u"Nikon D40"_s);
    EXPECT_EQ(valueOf(entity, u"lensModel"_s), u"my Helios"_s) << "edited by the user";
    EXPECT_EQ(valueOf(entity, u"focalLength"_s), u"18mm"_s);
    EXPECT_EQ(valueOf(entity, u"fNumber"_s), u"f/3.5"_s);
    EXPECT_EQ(entity.shown.lens, std::nullopt);
    EXPECT_FALSE(MyGear::regear(entity, &now, &now)) << "nothing new";
    EXPECT_TRUE(MyGear::regear(entity, &now, nullptr));
    EXPECT_EQ(valueOf(entity, u"cameraModel"_s), u"NIKON D40"_s);
}

TEST(MyGearTest, FocalLengthAndApertureAreTheirNumbersAlone)
{
    const struct {
        QString text;
        std::optional<QString> focalLength;
        std::optional<QString> fNumber;
    } cases[] = {
        {u""_s, u""_s, u""_s},
        {u"50"_s, u"50"_s, u"50"_s},
        {u" 50 mm"_s, u"50"_s, std::nullopt},
        {u"f/1.4"_s, std::nullopt, u"1.4"_s},
        {u"F1,4"_s, std::nullopt, u"1.4"_s},
        {u"fifty"_s, std::nullopt, std::nullopt},
        {u"0"_s, std::nullopt, std::nullopt},
        {u"-2"_s, std::nullopt, std::nullopt},
        {u"1e300"_s, std::nullopt, std::nullopt},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        EXPECT_EQ(MyGear::focalLengthNumber(test.text), test.focalLength);
        EXPECT_EQ(MyGear::fNumberNumber(test.text), test.fNumber);
    }
}
