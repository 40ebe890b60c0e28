// The forms the photographer chooses for the focal length (as recorded, the
// 35 mm equivalent, both) and the shooting date (five date formats, in the
// three interface languages), and their names.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

#include "data_home.h"
#include "l10n.h"
#include "model/border_setting_info.h"
#include "model/photo_basic_entity.h"
#include "model/text_forms.h"
#include "test_images.h"
#include "utils/image_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the value of the first item with this label. The marker for a missing label lets a test
// tell it from an item whose value is empty.
QString showValue(const PhotoBasicEntity &entity, const QString &key)
{
    for (const ShowInfoItem &item : *entity.showInfoList) {
        if (item.value(kShowInfoLabel) == key)
            return item.value(kShowInfoValue);
    }
    return u"<absent>"_s;
}

// A photo as the import reads it with display, its 35 mm equivalent given
// as the reader gives it (a number text, or none).
PhotoBasicEntity entityOf(const QVariantMap &exif, const std::optional<QString> &equivalent,
                          const MetadataDisplay &display)
{
    PhotoBasicEntity entity;
    entity.display = display;
    entity.initExifData({{u"width"_s, 640}, {u"height"_s, 480}, {u"exif"_s, exif}}, QDateTime(), 1000,
                        u"/photos/a.jpg"_s);
    // Set after initExifData so that the case alone decides the equivalent, even when that is
    // none, and before the next call, which makes the texts from it.
    entity.focalLength35mm = equivalent;
    entity.setAndGetOriginShowInfo();
    return entity;
}

// The defaults let a focal length test name just the choice it is about.
MetadataDisplay displayOf(FocalLengthShown focalLength, DateStyle date = DateStyle::standard,
                          const QString &language = {})
{
    MetadataDisplay display;
    display.focalLength = focalLength;
    display.date = date;
    display.language = language;
    return display;
}

// Goes through a fresh BorderSettingInfo filled from the entity's list, so the line is checked as
// the border puts it together, not only value by value.
QString exposureLine(const PhotoBasicEntity &entity)
{
    BorderSettingInfo border;
    border.initData(entity.showInfoList);
    return border.getRightInfo();
}

// The exposure values of the fixtures' phones and compacts (FocalLength,
// FNumber, ExposureTime, ISO) as their EXIF records them, with the 35 mm
// equivalent the reader gives: the phones record it; for the compacts it is
// what the sensor size gives.
struct ExposureCase {
    const char *camera;
    QString focalLength;
    // Empty when no equivalent is known.
    std::optional<QString> equivalent;
    QString fNumber, exposure;
    // Empty leaves the ISO tag out of the EXIF, and the expected line then ends with the exposure
    // time.
    std::optional<QString> iso;
    QString recorded, equivalentLine, bothLine;
};

// The fractions are divided and rounded to two decimals for the focal length and one for the
// aperture: 83/20 gives 4.15mm, 173/32 = 5.40625 gives 5.41mm, and 11/5 gives f/2.2. A whole focal
// length loses its decimals (105/1 gives 105mm), but a whole aperture keeps one (5/1 gives f/5.0).
// The two spaces before ISO are part of the expected text.
const ExposureCase kPhonesAndCompacts[] = {
    {"Apple iPhone 6", u"83/20"_s, u"29"_s, u"11/5"_s, u"1/40"_s, u"32"_s, u"4.15mm f/2.2 1/40s  ISO 32"_s,
     u"29mm f/2.2 1/40s  ISO 32"_s, u"4.15mm (29mm) f/2.2 1/40s  ISO 32"_s},
    {"Apple iPhone XR", u"21/5"_s, u"26"_s, u"9/5"_s, u"1/300"_s, u"25"_s, u"4.20mm f/1.8 1/300s  ISO 25"_s,
     u"26mm f/1.8 1/300s  ISO 25"_s, u"4.20mm (26mm) f/1.8 1/300s  ISO 25"_s},
    {"Samsung Galaxy S9+", u"430/100"_s, u"26"_s, u"240/100"_s, u"1/60"_s, u"100"_s, u"4.30mm f/2.4 1/60s  ISO 100"_s,
     u"26mm f/2.4 1/60s  ISO 100"_s, u"4.30mm (26mm) f/2.4 1/60s  ISO 100"_s},
    {"Sony DSC-HX5V", u"425/100"_s, u"25"_s, u"35/10"_s, u"1/250"_s, u"125"_s, u"4.25mm f/3.5 1/250s  ISO 125"_s,
     u"25mm f/3.5 1/250s  ISO 125"_s, u"4.25mm (25mm) f/3.5 1/250s  ISO 125"_s},
    // No equivalent known: every choice shows the recorded focal length.
    {"Canon PowerShot A85", u"173/32"_s, std::nullopt, u"63/10"_s, u"1/160"_s, std::nullopt, u"5.41mm f/6.3 1/160s"_s,
     u"5.41mm f/6.3 1/160s"_s, u"5.41mm f/6.3 1/160s"_s},
    // A full-frame body's equivalent is its focal length: shown once.
    {"Canon EOS 5D", u"105/1"_s, u"105"_s, u"5/1"_s, u"1/160"_s, u"160"_s, u"105mm f/5.0 1/160s  ISO 160"_s,
     u"105mm f/5.0 1/160s  ISO 160"_s, u"105mm f/5.0 1/160s  ISO 160"_s},
};

TEST(FocalLengthChoiceTest, TheExposureLineUnderEachFocalLengthChoice)
{
    for (const ExposureCase &c : kPhonesAndCompacts) {
        SCOPED_TRACE(c.camera);
        QVariantMap exif = {
            {u"FocalLength"_s, c.focalLength}, {u"FNumber"_s, c.fNumber}, {u"ExposureTime"_s, c.exposure}};
        if (c.iso)
            exif.insert(u"ISOSpeedRatings"_s, *c.iso);
        const std::pair<FocalLengthShown, QString> choices[] = {
            {FocalLengthShown::recorded, c.recorded},
            {FocalLengthShown::equivalent, c.equivalentLine},
            {FocalLengthShown::both, c.bothLine},
        };
        for (const auto &[shown, line] : choices) {
            const PhotoBasicEntity entity = entityOf(exif, c.equivalent, displayOf(shown));
            EXPECT_EQ(exposureLine(entity), line) << focalLengthShownName(shown).toStdString();
            // The focal length is what stands before " f/", for example "4.15mm (29mm)". This
            // needs an aperture in every row, as the table has.
            EXPECT_EQ(showValue(entity, u"focalLength"_s), line.left(line.indexOf(u" f/"_s)));
        }
    }
}

// The fixtures' phones and two compacts as the import reads them, each with
// the equivalent its EXIF states.
TEST(FocalLengthChoiceTest, TheExposureLineOfPhoneAndCompactFixturesUnderEachChoice)
{
    // Nothing is handed in here: the values must come out of the files themselves. The first three
    // cases expect the same lines as the first three rows of kPhonesAndCompacts, so both routes to
    // the text have to agree.
    struct Case {
        const char *fixture;
        QString recorded, equivalent, both;
    };
    const Case cases[] = {
        {"Apple iPhone 6.jpg", u"4.15mm f/2.2 1/40s  ISO 32"_s, u"29mm f/2.2 1/40s  ISO 32"_s,
         u"4.15mm (29mm) f/2.2 1/40s  ISO 32"_s},
        {"Issue 508.jpg", u"4.20mm f/1.8 1/300s  ISO 25"_s, u"26mm f/1.8 1/300s  ISO 25"_s,
         u"4.20mm (26mm) f/1.8 1/300s  ISO 25"_s},
        {"Issue 525.jpg", u"4.30mm f/2.4 1/60s  ISO 100"_s, u"26mm f/2.4 1/60s  ISO 100"_s,
         u"4.30mm (26mm) f/2.4 1/60s  ISO 100"_s},
        {"Casio EX-S1.jpg", u"5.60mm f/2.5 1/30s"_s, u"37mm f/2.5 1/30s"_s, u"5.60mm (37mm) f/2.5 1/30s"_s},
        {"Kodak Easyshare M5370.jpg", u"5.10mm f/3.9 1/30s  ISO 320"_s, u"28mm f/3.9 1/30s  ISO 320"_s,
         u"5.10mm (28mm) f/3.9 1/30s  ISO 320"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path =
            QString::fromStdString(testing_support::fixturesDir()) + u"/photos/"_s + QString::fromUtf8(c.fixture);
        for (const auto &[shown, line] :
             {std::pair{FocalLengthShown::recorded, c.recorded}, std::pair{FocalLengthShown::equivalent, c.equivalent},
              std::pair{FocalLengthShown::both, c.both}}) {
            PhotoReading reading;
            // The choice travels with the reading, so the texts are already in the chosen form
            // when the entity comes back.
            reading.display = displayOf(shown);
            const ThumbnailResult answer = ImageUtils::processImageThumbnailBytes(
                path, PhotoBasicEntity(), ImageUtils::ThumbnailKind::none, reading);
            // Ends the whole test at the first photo that can't be read, since its entity would
            // have no line worth comparing.
            ASSERT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
            EXPECT_EQ(exposureLine(answer.entity), line) << focalLengthShownName(shown).toStdString();
        }
    }
}

TEST(FocalLengthChoiceTest, WithoutAnyFocalLengthTheLineLeavesItOut)
{
    for (const FocalLengthChoice &choice : focalLengthChoices()) {
        const PhotoBasicEntity entity = entityOf({{u"FNumber"_s, u"28/10"_s}}, std::nullopt, displayOf(choice.value));
        // An empty value, not the "<absent>" marker: the item stays in the list even when there is
        // nothing to show. The line below then starts directly with the aperture, without a
        // leading space.
        EXPECT_EQ(showValue(entity, u"focalLength"_s), QString()) << choice.name.toStdString();
        EXPECT_EQ(exposureLine(entity), u"f/2.8"_s);
        // Only the equivalent known: it stands alone.
        const PhotoBasicEntity onlyEquivalent = entityOf({}, u"28"_s, displayOf(choice.value));
        // The fallback works one way only. A missing equivalent is replaced by the recorded
        // length, but under the recorded choice a missing recorded length stays empty rather than
        // showing the 28mm equivalent.
        EXPECT_EQ(showValue(onlyEquivalent, u"focalLength"_s),
                  choice.value == FocalLengthShown::recorded ? QString() : u"28mm"_s);
    }
}

TEST(FocalLengthChoiceTest, ANumberTypedInBorderSettingsStillGetsItsUnit)
{
    const PhotoBasicEntity entity = entityOf({{u"FocalLength"_s, u"83/20"_s}, {u"FNumber"_s, u"11/5"_s}}, u"29"_s,
                                             displayOf(FocalLengthShown::both));
    BorderSettingInfo border;
    border.initData(entity.showInfoList);
    // The border holds the finished text with its units, so getRightInfo must not add a second one
    // to it.
    EXPECT_EQ(border.focalLength, u"4.15mm (29mm)"_s);
    // A bare number gets "mm" appended, while "35 mm" below already has its unit and is kept as
    // typed, space included. The line is made anew from the field at each call, so no further
    // initData is needed, and calling it would be the wrong way to test typed text.
    border.focalLength = u"50"_s;
    EXPECT_EQ(border.getRightInfo(), u"50mm f/2.2"_s);
    border.focalLength = u"35 mm"_s;
    EXPECT_EQ(border.getRightInfo(), u"35 mm f/2.2"_s);
}

// Makes the shooting date texts in each interface language, as the frame
// shows them.
class DateFormatTest : public ::testing::Test {
protected:
    // The loaded language is shared by the whole process, so English is put back for the tests
    // that follow, even after a failed check.
    void TearDown() override { S::load({u"en"_s, {}}); }
};

TEST_F(DateFormatTest, EachDateFormatInTheThreeLanguages)
{
    struct Case {
        DateStyle style;
        QString english, simplified, traditional;
    };
    // Only the standard form keeps the seconds: 14:05:09 becomes 14:05 in the other forms with a
    // time. Only the written month depends on the language, and both Chinese variants expect the
    // same text.
    const Case cases[] = {
        {DateStyle::standard, u"2026-12-18 14:05:09"_s, u"2026-12-18 14:05:09"_s, u"2026-12-18 14:05:09"_s},
        {DateStyle::iso, u"2026-12-18 14:05"_s, u"2026-12-18 14:05"_s, u"2026-12-18 14:05"_s},
        {DateStyle::dayFirst, u"18.12.2026 14:05"_s, u"18.12.2026 14:05"_s, u"18.12.2026 14:05"_s},
        {DateStyle::writtenMonth, u"18 Dec 2026 14:05"_s, u"2026年12月18日 14:05"_s, u"2026年12月18日 14:05"_s},
        {DateStyle::dateOnly, u"2026-12-18"_s, u"2026-12-18"_s, u"2026-12-18"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(dateStyleName(c.style).toStdString());
        const std::pair<AppLocale, QString> languages[] = {
            {{u"en"_s, {}}, c.english},
            {{u"zh"_s, u"CN"_s}, c.simplified},
            {{u"zh"_s, u"TW"_s}, c.traditional},
        };
        for (const auto &[locale, expected] : languages) {
            // The interface language and the language in the display settings are set to the same
            // locale, before the entity makes its texts.
            S::load(locale);
            const PhotoBasicEntity entity =
                entityOf({{u"DateTimeOriginal"_s, u"2026:12:18 14:05:09"_s}}, std::nullopt,
                         displayOf(FocalLengthShown::recorded, c.style, S::localeNameOf(locale)));
            EXPECT_EQ(showValue(entity, u"shootDateTime"_s), expected) << locale.name().toStdString();
            BorderSettingInfo border;
            border.initData(entity.showInfoList);
            // Checked a second time after initData, so that the date reaches the border unchanged
            // from the list.
            EXPECT_EQ(border.shootDateTime, expected);
        }
    }
}

TEST_F(DateFormatTest, ADateWithAUtcOffsetIsShownInThePhotosOwnTime)
{
    // Whatever zone the computer is in.
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const char *zone : {"Asia/Tokyo", "Europe/Berlin", "UTC", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        // tzset makes the C library read TZ again; without it the previous zone could stay in use
        // and the loop would repeat one case.
        qputenv("TZ", zone);
        tzset();
        // This moment is 19:27:36 UTC, so a conversion to Tokyo time would show 04:27 on 17 May.
        // In Los Angeles, also at -7 hours in May, a conversion would go unnoticed, which is why
        // several zones are tried. The 107 milliseconds are dropped from every form.
        const QDateTime shot(QDate(2021, 5, 16), QTime(12, 27, 36, 107), Qt::OffsetFromUTC, -7 * 3600);
        EXPECT_EQ(shootingDateText(shot, DateStyle::standard, u"en"_s), u"2021-05-16 12:27:36"_s);
        EXPECT_EQ(shootingDateText(shot, DateStyle::iso, u"en"_s), u"2021-05-16 12:27"_s);
        EXPECT_EQ(shootingDateText(shot, DateStyle::dayFirst, u"en"_s), u"16.05.2021 12:27"_s);
        EXPECT_EQ(shootingDateText(shot, DateStyle::writtenMonth, u"en"_s), u"16 May 2021 12:27"_s);
        EXPECT_EQ(shootingDateText(shot, DateStyle::writtenMonth, u"zh_CN"_s), u"2021年5月16日 12:27"_s);
        EXPECT_EQ(shootingDateText(shot, DateStyle::dateOnly, u"en"_s), u"2021-05-16"_s);
        // Just before midnight at +14:00 is still that day.
        const QDateTime lateInKiribati(QDate(2021, 5, 16), QTime(23, 30), Qt::OffsetFromUTC, 14 * 3600);
        EXPECT_EQ(shootingDateText(lateInKiribati, DateStyle::dateOnly, u"en"_s), u"2021-05-16"_s);
        // Through the entity as the frame shows it.
        PhotoBasicEntity entity = entityOf({}, std::nullopt, displayOf(FocalLengthShown::recorded, DateStyle::iso));
        // entityOf has already made the texts, without a date, so they must be made again after
        // this assignment for the list to show it.
        entity.shootDateTime = shot;
        entity.setAndGetOriginShowInfo();
        EXPECT_EQ(showValue(entity, u"shootDateTime"_s), u"2021-05-16 12:27"_s);
    }
    // A null value means TZ was not set, which differs from set but empty. Each state is restored
    // as it was, and the tzset afterwards makes it take effect for later tests in this process.
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    tzset();
}

// Checks both directions, so each name and value form a one-to-one pair; two choices sharing a
// name would fail on one of them.
TEST(TextFormNamesTest, NamesReadBackAndUnknownNamesAreNone)
{
    for (const FocalLengthChoice &choice : focalLengthChoices()) {
        EXPECT_EQ(focalLengthShownNamed(choice.name), choice.value);
        EXPECT_EQ(focalLengthShownName(choice.value), choice.name);
    }
    for (const DateStyleChoice &choice : dateStyleChoices()) {
        EXPECT_EQ(dateStyleNamed(choice.name), choice.value);
        EXPECT_EQ(dateStyleName(choice.value), choice.name);
    }
    // The loops above would pass on empty lists, so the sizes are pinned too. Adding a choice
    // means changing the number here.
    EXPECT_EQ(focalLengthChoices().size(), 3);
    EXPECT_EQ(dateStyleChoices().size(), 5);
    // Names match exactly: the empty text, a capital letter and an underscore spelling are all
    // refused. Either lookup finding something fails the check.
    for (const QString &unknown : {u""_s, u"Recorded"_s, u"35mm"_s, u"day_first"_s})
        EXPECT_FALSE(focalLengthShownNamed(unknown) || dateStyleNamed(unknown)) << unknown.toStdString();
}

} // namespace
