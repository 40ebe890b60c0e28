// The frame-text table: the show-info list, the Border Settings rows and the
// Basic Information lines are all built from it, in every interface language.

#include <gtest/gtest.h>

#include "common/common_panel.h"
#include "desktop_test_harness.h"
#include "model/frame_texts.h"
#include "service/frame_layout.h"
#include "test_images.h"
#include "view/basic_info.h"
#include "view/border_settings.h"

using namespace desktop_test;

namespace {

// The show-info keys a photo has: every row of the table, but those shown only
// when set that the photo lacks.
QStringList expectedKeys(const PhotoBasicEntity &entity)
{
    // Built by running each row's own formatter on the photo's field. A row is left out when the
    // formatter gives no result at all, which is different from a result that is an empty text.
    QStringList keys;
    for (const FrameText &text : frameTexts()) {
        if (text.formatter.format(text.field(entity)))
            keys.append(text.key);
    }
    return keys;
}

QStringList keysOf(const ShowInfoList &list)
{
    // The entry stored under kShowInfoLabel is the row's key and not a translated label; the same
    // value is passed to findFrameText further down.
    QStringList keys;
    for (const ShowInfoItem &item : list)
        keys.append(item.value(kShowInfoLabel));
    return keys;
}

TEST(FrameTextTableTest, TheShowInfoListHasTheTablesKeysInItsOrder)
{
    // A fixed time, so the result does not depend on when the test runs.
    const QDateTime modified(QDate(2024, 1, 2), QTime(3, 4, 5));
    // The values have the raw form of camera data: fractions such as 28/10 for f/2.8, and
    // positions as three fractions for degrees, minutes and seconds.
    const QVariantMap full = {
        {u"Make"_s, u"Canon"_s},
        {u"Model"_s, u"Canon EOS R5"_s},
        {u"Software"_s, u"Firmware 1.0"_s},
        {u"DateTimeOriginal"_s, u"2023:05:01 12:34:56"_s},
        {u"Flash"_s, u"16"_s},
        {u"FocalLength"_s, u"50/1"_s},
        {u"ExposureTime"_s, u"1/250"_s},
        {u"FNumber"_s, u"28/10"_s},
        {u"ISOSpeedRatings"_s, u"100"_s},
        {u"LensMake"_s, u"Canon"_s},
        {u"LensModel"_s, u"RF24-70mm"_s},
        {u"GPSLatitude"_s, u"31/1 14/1 2345/100"_s},
        {u"GPSLongitude"_s, u"121/1 28/1 0/1"_s},
    };
    struct Case {
        const char *name;
        QVariantMap exif;
        // The number of items expected, stated apart from expectedKeys. That helper uses the
        // table's formatters itself, so a formatter that wrongly gave no result would go unnoticed
        // without this count.
        qsizetype lines;
    };
    const Case cases[] = {
        {"every value", full, frameTexts().size()},
        // Without lens maker and position: the two items shown only when set are left out.
        {"no lens maker, no position", {{u"Make"_s, u"Canon"_s}}, frameTexts().size() - 2},
    };
    for (const Case &c : cases) {
        // A new record for each case, so values from the full photo cannot remain in the one that
        // lacks them.
        PhotoBasicEntity entity;
        entity.initExifData({{u"width"_s, 640}, {u"height"_s, 480}, {u"exif"_s, c.exif}}, modified, 5242880,
                            u"/photos/DSC_0001.JPG"_s);
        // Comparing whole lists checks the order as well as the keys.
        EXPECT_EQ(keysOf(*entity.showInfoList), expectedKeys(entity)) << c.name;
        EXPECT_EQ(entity.showInfoList->size(), c.lines) << c.name;
    }
}

TEST(FrameTextTableTest, EveryKeyNamesOneRowAndTheFramesTextsHaveAField)
{
    QStringList keys;
    for (const FrameText &text : frameTexts()) {
        EXPECT_FALSE(keys.contains(text.key)) << text.key.toStdString();
        keys.append(text.key);
        // Compares addresses: the lookup has to return the row of the table itself.
        EXPECT_EQ(findFrameText(text.key), &text);
        // A row number above 0 places the text in Border Settings, and such a row needs a field to
        // read from and write to. Rows without a number may have none.
        if (text.borderRow > 0) {
            EXPECT_NE(text.borderField, nullptr) << text.key.toStdString();
        }
    }
    // The right-hand text is put together from several values, so its key has no row of its own.
    EXPECT_EQ(findFrameText(FrameTextKey::rightInfo), nullptr);
    EXPECT_EQ(findFrameText(u"unknown"_s), nullptr);
    // textFor returns a pointer into the settings, so writing through it must change the lensModel
    // member. For a text without a field, such as the software, it returns null, and callers have
    // to check for that.
    BorderSettingInfo border;
    *border.textFor(FrameTextKey::lensModel) = u"RF24-70mm"_s;
    EXPECT_EQ(border.lensModel, u"RF24-70mm"_s);
    EXPECT_EQ(border.textFor(FrameTextKey::software), nullptr);
}

// Runs the panels in the real window with an imported photo. The languages are switched while the
// photo stays loaded, so the tests also show that panels already built take on the new texts.
class FrameTextPanelsTest : public DesktopTest {
protected:
    struct Language {
        AppLocale locale;
        QStringList borderLabels; // the Border Settings rows, top to bottom
    };
    static QList<Language> languages()
    {
        return {
            {{u"en"_s, {}},
             {u"Camera Brand:"_s, u"Camera Model:"_s, u"Focal Length (mm):"_s, u"Lens Model:"_s, u"Iso:"_s,
              u"Exposure Time:"_s, u"Aperture:"_s, u"Shooting Date:"_s}},
            {{u"zh"_s, u"CN"_s},
             {u"相机品牌:"_s, u"相机型号:"_s, u"焦距 (mm):"_s, u"镜头型号:"_s, u"ISO:"_s, u"快门:"_s, u"光圈:"_s,
              u"拍摄日期:"_s}},
            {{u"zh"_s, u"TW"_s},
             {u"相機品牌:"_s, u"相機型號:"_s, u"焦距 (mm):"_s, u"鏡頭型號:"_s, u"ISO:"_s, u"快門:"_s, u"光圈:"_s,
              u"拍攝日期:"_s}},
        };
    }
    // Looked up on each call. The panel must already exist below home(), because findChild gives
    // null when there is no match.
    BorderSettings &borderPanel() { return *home().findChild<BorderSettings *>(); }
};

TEST_F(FrameTextPanelsTest, BorderSettingsRowsAreTheTablesRowsWithTranslatedLabels)
{
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"a.jpg"_s, 640, 480)});
    for (const Language &language : languages()) {
        service().setSystemLocale(language.locale);
        // Lets queued updates from the language change run before the labels are read.
        QCoreApplication::processEvents();
        const QList<CommonTwoCellRow *> &rows = borderPanel().textRows();
        const QList<const FrameText *> table = borderSettingRows();
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(rows.size(), table.size());
        QStringList labels;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->objectName(), table[i]->key + u"Row"_s);
            // The label is put together from three parts: the translated name, the unit, which may
            // be empty, and a colon. In English the focal length row reads "Focal Length (mm):".
            EXPECT_EQ(rows[i]->label()->text(), table[i]->localizedLabel() + table[i]->rowUnit + u':');
            EXPECT_EQ(borderPanel().field(table[i]->key)->text(),
                      service().currentItem()->borderSettingInfo.textOf(table[i]->key));
            labels.append(rows[i]->label()->text());
        }
        // The check in the loop compares the panel with the table, so a wrong translation or order
        // in the table would pass there. The written-out list catches that.
        EXPECT_EQ(labels, language.borderLabels) << language.locale.name().toStdString();
    }
}

TEST_F(FrameTextPanelsTest, BasicInformationLinesAreTheShowInfoItemsWithTheTablesLabels)
{
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"a.jpg"_s, 640, 480)});
    for (const Language &language : languages()) {
        service().setSystemLocale(language.locale);
        QCoreApplication::processEvents();
        QStringList expected;
        for (const ShowInfoItem &item : *service().currentItem()->basicEntity.showInfoList) {
            // The item holds a key, and the table turns it into a label in the current language.
            // That is why the expected lines are built again after each switch.
            const FrameText *text = findFrameText(item.value(kShowInfoLabel));
            ASSERT_NE(text, nullptr);
            // Some items of the list are not shown in this panel; the row's basicInfoLine decides.
            if (text->basicInfoLine)
                expected.append(text->localizedLabel() + u": "_s +
                                BasicInfo::localizedValue(text->key, item.value(kShowInfoValue)));
        }
        EXPECT_EQ(home().basicInfo()->shownLines(), expected) << language.locale.name().toStdString();
        // The camera brand is one of the texts without a line here, so its label must not turn up
        // in any language.
        EXPECT_FALSE(expected.join(u'\n').contains(S::current().cameraBrand()));
    }
}

// Issue 26, item 17: a photo without exposure data showed the units alone
// ("mm", "ISO", "s", "f/") in Border Settings and Basic Information. Empty
// values give empty fields and lines; a bare number typed into an empty
// field is shown with its unit, in Basic Information as in the band.
TEST_F(FrameTextPanelsTest, ValuesThatAreMissingStillShowTheirUnits)
{
    const QString path = dir.filePath(u"no_exif.jpg"_s);
    {
        // The inner block closes the file, which writes out its buffer, before the import reads
        // it. The JPEG is made without any camera fields.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const testing_support::Bytes jpeg = testing_support::makeJpeg(640, 480);
        file.write(reinterpret_cast<const char *>(jpeg.data()), qsizetype(jpeg.size()));
    }
    importAndWait({path});
    // The four values that are shown with a unit. Without data their fields must be empty, not
    // hold the bare unit.
    const QStringList unitKeys = {u"focalLength"_s, u"exposureTime"_s, u"fNumber"_s, u"isoSpeed"_s};
    for (const QString &key : unitKeys)
        EXPECT_EQ(borderPanel().field(key)->text().toStdString(), "") << key.toStdString();
    for (const QString &line : home().basicInfo()->shownLines()) {
        // Looks for a unit straight after the colon at the end of a line: "Focal Length: mm"
        // fails, while "Focal Length: 50mm" would pass.
        for (const QString &unit : {u": mm"_s, u": s"_s, u": f/"_s, u": ISO"_s})
            EXPECT_FALSE(line.endsWith(unit.trimmed()) && line.contains(unit)) << line.toStdString();
    }
    // Held by reference, so the text list read after the typing below is the updated one. The
    // divider is checked now, while the photo has no values to divide.
    const TemplateSettingInfo &frame = service().currentItem()->templateSettingInfo;
    EXPECT_TRUE(frame.lineInfoList.isEmpty()) << "no lone divider";

    QLineEdit *aperture = borderPanel().field(u"fNumber"_s);
    aperture->setFocus();
    // Sends one key at a time and no Enter, so the panels have to follow the typing itself. The
    // field passes through "2" and "2." on its way to "2.8".
    QTest::keyClicks(aperture, u"2.8"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(S::current().fNumber() + u": f/2.8"_s))
        << home().basicInfo()->shownLines().join(u" | "_s).toStdString();
    // Asserted before use, since the lookup can come back empty.
    const TextWatermarkRef right = getTextWatermarkListByKey(frame.textWatermarkList, u"rightInfo"_s);
    ASSERT_TRUE(right);
    // The whole text must be this one value. The three values still missing add neither a unit nor
    // a space to it.
    EXPECT_EQ(right->text.toStdString(), "f/2.8");
}

} // namespace
