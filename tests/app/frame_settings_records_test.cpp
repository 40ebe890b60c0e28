// The frame settings records: texts and logo from a show-info list, the
// template choice, item selection and text items.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "l10n.h"
#include "model/border_setting_info.h"
#include "model/camera_logo_store.h"
#include "model/image_detail_info.h"
#include "model/template_setting_info.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the kind of shared list that initData reads, one item per label and value pair, in the
// order given. An empty value still goes in as an empty text, so a test that needs an item with no
// value at all has to build its list by hand.
ShowInfoListRef listOf(const QList<QPair<QString, QString>> &items)
{
    auto list = std::make_shared<ShowInfoList>();
    for (const auto &[label, value] : items)
        list->append(makeShowInfoItem(label, value));
    return list;
}

// One item for each text that initData reads. The maker also decides the logo choice: "SONY"
// selects the option whose value is "Sony", while the brand text keeps the spelling from the list.
TEST(BorderSettingInfoTest, InitDataTakesEveryTextAndRemembersTheList)
{
    const ShowInfoListRef list = listOf({
        {u"fileName"_s, u"a.jpg"_s},
        {u"cameraMake"_s, u"SONY"_s},
        {u"cameraBrand"_s, u"SONY"_s},
        {u"cameraModel"_s, u"ILCE-7M3"_s},
        {u"focalLength"_s, u"35mm"_s},
        {u"exposureTime"_s, u"1/250s"_s},
        {u"fNumber"_s, u"f/1.8"_s},
        {u"isoSpeed"_s, u"ISO 100"_s},
        {u"lensModel"_s, u"FE 35mm F1.8"_s},
        {u"shootDateTime"_s, u"2023-05-01 12:34:56"_s},
        {u"gpsInfo"_s, u"121.000000000, 31.000000000"_s},
    });
    BorderSettingInfo info;
    info.initData(list);
    // Shared pointers compare by address, so a different list with equal items would fail here.
    EXPECT_EQ(info.basicInfoMapList, list) << "the very list, not a copy";
    EXPECT_EQ(info.selectLogo, u"Sony"_s);
    EXPECT_EQ(info.cameraBrand, u"SONY"_s);
    EXPECT_EQ(info.cameraModel, u"ILCE-7M3"_s);
    EXPECT_EQ(info.focalLength, u"35mm"_s);
    EXPECT_EQ(info.exposureTime, u"1/250s"_s);
    EXPECT_EQ(info.fNumber, u"f/1.8"_s);
    EXPECT_EQ(info.isoSpeed, u"ISO 100"_s);
    EXPECT_EQ(info.lensModel, u"FE 35mm F1.8"_s);
    EXPECT_EQ(info.shootDateTime, u"2023-05-01 12:34:56"_s);
    EXPECT_EQ(info.gpsInfo, u"121.000000000, 31.000000000"_s);
    EXPECT_TRUE(info.isInitialized);
}

// Covers both ways an empty brand can end. With no maker, the logo falls back to "Others" and the
// brand stays empty, so the fallback's name never reaches the brand text. With maker "Canon", the
// matched logo fills the empty brand. The same record is loaded twice, so the second load must
// also replace the earlier "Others" choice.
TEST(BorderSettingInfoTest, APhotoWithoutMakerGetsTheOthersLogoAndNoBrand)
{
    BorderSettingInfo info;
    info.initData(listOf({{u"cameraMake"_s, u""_s}, {u"cameraBrand"_s, u""_s}}));
    EXPECT_EQ(info.selectLogo, u"Others"_s);
    EXPECT_EQ(info.cameraBrand, u""_s);
    // A matched logo still names an empty brand.
    info.initData(listOf({{u"cameraMake"_s, u"Canon"_s}, {u"cameraBrand"_s, u""_s}}));
    EXPECT_EQ(info.selectLogo, u"Canon"_s);
    EXPECT_EQ(info.cameraBrand, u"Canon"_s);
}

TEST(BorderSettingInfoTest, AnItemWithoutValueKeepsTheOldTextAndCustomTextsStay)
{
    BorderSettingInfo info;
    info.cameraModel = u"kept"_s;
    info.customTextList.append(std::make_shared<CustomText>(CustomText{CustomText::kTypeCommon, u"hi"_s, 5}));
    // This item carries a Label but no value entry, which differs from an empty value. The field
    // must keep "kept" instead of being blanked.
    info.initData(std::make_shared<ShowInfoList>(ShowInfoList{{{u"Label"_s, u"cameraModel"_s}}}));
    EXPECT_EQ(info.cameraModel, u"kept"_s);
    EXPECT_EQ(info.customTextList.size(), 1);
    // The key is the item's number, 5, written as text.
    EXPECT_EQ(info.customTextList[0]->key(), u"5"_s);
}

// The lookup returns the shared option itself, or null when no value matches. An empty text is one
// of the misses: it does not fall back to "Others".
TEST(BorderSettingInfoTest, SelectedLogoIsFoundByValue)
{
    BorderSettingInfo info;
    EXPECT_EQ(info.setSelectLogo(u""_s), nullptr);
    const CammeraLogoRef others = info.setSelectLogo(u"Others"_s);
    ASSERT_TRUE(others);
    EXPECT_EQ(others, CameraLogoStore::cameraLogoOptions().first());
    EXPECT_EQ(info.setSelectLogo(u"nikon"_s), nullptr) << "values match case-sensitively";
    info.setSelectLogo(u"Leica"_s);
    // A new photo record rebuilds the shared options; the choice still resolves.
    ImageDetailInfo another(u"b.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    // Compares the option's value and not its address, because the rebuilt options need not be the
    // same objects as before. The assertion comes first so that a failed lookup ends the test
    // before the pointer is dereferenced.
    ASSERT_TRUE(info.getSelectLogoItem());
    EXPECT_EQ(info.getSelectLogoItem()->value, u"Leica"_s);
}

// A photo without exposure data had "mm f/ s  ISO" drawn in its frame: each
// value it lacks is left out with its separator.
TEST(BorderSettingInfoTest, ExposureLineWithoutExposureDataLeavesOutTheEmptyParts)
{
    // The exif map holds only a maker, so whatever texts the photo record produces for the four
    // exposure values must add up to an empty line.
    PhotoBasicEntity noExposure;
    noExposure.initExifData({{u"width"_s, 640}, {u"height"_s, 480}, {u"exif"_s, QVariantMap{{u"Make"_s, u"X"_s}}}},
                            QDateTime::currentDateTime(), std::nullopt, u"a.jpg"_s);
    BorderSettingInfo fromPhoto;
    fromPhoto.initData(noExposure.showInfoList);
    EXPECT_EQ(fromPhoto.getRightInfo(), u""_s);

    struct Case {
        QString focalLength, fNumber, exposureTime, isoSpeed, line;
    };
    // Columns follow the struct: focal length, aperture, exposure time, ISO, expected line. One
    // space joins the first three parts and two spaces precede the ISO part. A text that is only
    // its unit counts as empty: "35mm", "f/1.8", "s", "ISO 100" gives "35mm f/1.8  ISO 100". In
    // the last row "1/8000" gains its "s" and "100" its "ISO ", while "35 mm" and "F2" stay as
    // typed.
    const Case cases[] = {
        {u"35mm"_s, u"f/1.8"_s, u"1/250s"_s, u"ISO 100"_s, u"35mm f/1.8 1/250s  ISO 100"_s},
        {u"mm"_s, u"f/"_s, u"s"_s, u"ISO "_s, u""_s},
        {u""_s, u""_s, u""_s, u""_s, u""_s},
        {u"mm"_s, u"f/1.8"_s, u"1/250s"_s, u"ISO 100"_s, u"f/1.8 1/250s  ISO 100"_s},
        {u"35mm"_s, u"f/"_s, u"1/250s"_s, u"ISO 100"_s, u"35mm 1/250s  ISO 100"_s},
        {u"35mm"_s, u"f/1.8"_s, u"s"_s, u"ISO 100"_s, u"35mm f/1.8  ISO 100"_s},
        {u"35mm"_s, u"f/1.8"_s, u"1/250s"_s, u"ISO "_s, u"35mm f/1.8 1/250s"_s},
        {u"mm"_s, u"f/"_s, u"s"_s, u"ISO 100"_s, u"ISO 100"_s},
        {u"35mm"_s, u"f/"_s, u"s"_s, u"ISO "_s, u"35mm"_s},
        {u" mm "_s, u" f/ "_s, u" 2s "_s, u" ISO  "_s, u"2s"_s},
        // Issue 26, item 17: a bare number typed into an empty field gets its unit.
        {u"35 mm"_s, u"F2"_s, u"1/8000"_s, u"100"_s, u"35 mm F2 1/8000s  ISO 100"_s},
    };
    for (const Case &c : cases) {
        // A fresh record per row keeps texts from leaking between cases. The fields are set
        // directly, so the line must be built from their current values and not from a loaded
        // list.
        BorderSettingInfo info;
        info.focalLength = c.focalLength;
        info.fNumber = c.fNumber;
        info.exposureTime = c.exposureTime;
        info.isoSpeed = c.isoSpeed;
        const QString line = info.getRightInfo();
        EXPECT_EQ(line, c.line)
            << (c.focalLength + u'|' + c.fNumber + u'|' + c.exposureTime + u'|' + c.isoSpeed).toStdString();
        // Holds whatever the table says, so a row whose expected text had a stray space at either
        // end would fail too.
        EXPECT_EQ(line, line.trimmed());
    }
}

TEST(TemplateSettingInfoTest, StartsOnTheBottomTemplateWithDefaultOptions)
{
    // Labels are translated, so the language is fixed before the settings are built and their
    // English label is compared.
    S::load({u"en"_s, {}});
    TemplateSettingInfo settings;
    EXPECT_EQ(settings.selectValue(), u"templateBottomNormal"_s);
    ASSERT_TRUE(settings.selectTemplateOption);
    EXPECT_EQ(settings.selectTemplateOption->label, u"General bottom template"_s);
    EXPECT_FALSE(settings.gaussOptionIsShootDateTime);
    EXPECT_TRUE(settings.gaussOptionIsDisplayLensParameters);
    EXPECT_TRUE(settings.showTemplateTextAndLogo);

    const QList<TemplateOption> options = TemplateSettingInfo::getTemplateOptions();
    // The three classic templates lead the gallery.
    ASSERT_EQ(options.size(), frameTemplates().size());
    // Stops the test before the fixed indexes below could run past the end of a shorter list.
    ASSERT_GE(options.size(), 10);
    EXPECT_EQ(options[1].value, u"templateAroundBoder"_s);
    EXPECT_EQ(options[2].value, u"templateGaussianBlur"_s);
    S::load({u"zh"_s, u"TW"_s});
    EXPECT_EQ(TemplateSettingInfo::getTemplateOptions()[2].label, u"高斯模糊模板"_s);
    // The loaded language is shared state; going back to English keeps later tests in the same
    // process from seeing Chinese labels.
    S::load({u"en"_s, {}});
}

// The key and the option can disagree: an unknown key is stored as given while the option becomes
// empty, so code reading the option has to check it first.
TEST(TemplateSettingInfoTest, TemplateChoiceKeepsItemsAndAnUnknownKeyHasNoOption)
{
    TemplateSettingInfo settings;
    settings.textWatermarkList.append(std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s));
    settings.setSelectTemplateValue(u"templateGaussianBlur"_s);
    EXPECT_EQ(settings.selectTemplateOption->value, u"templateGaussianBlur"_s);
    EXPECT_EQ(settings.textWatermarkList.size(), 1);
    settings.setSelectTemplateValue(u"templateUnknown"_s);
    EXPECT_FALSE(settings.selectTemplateOption.has_value());
    EXPECT_EQ(settings.selectValue(), u"templateUnknown"_s);
    settings.gaussOptionIsShootDateTime = true;
    settings.reset();
    EXPECT_TRUE(settings.textWatermarkList.isEmpty());
    // The flag starts out false and was set to true before the reset, so this shows that reset
    // clears the text items but leaves the option alone.
    EXPECT_TRUE(settings.gaussOptionIsShootDateTime);
}

// Selection lives in a flag on each item, spread over three separate lists. selectDrawComponent
// clears the other flags before or after setting its own, and getDrawComponent finds the flagged
// item by searching.
TEST(TemplateSettingInfoTest, OneItemIsSelectedAtATimeLinesFirst)
{
    TemplateSettingInfo settings;
    auto text = std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s);
    auto logo = std::make_shared<LogoPaintInfo>();
    auto line = std::make_shared<LineInfo>();
    settings.textWatermarkList.append(text);
    settings.logoPaintInfoList.append(logo);
    settings.lineInfoList.append(line);
    EXPECT_EQ(settings.getDrawComponent(), nullptr);

    settings.selectDrawComponent(text);
    EXPECT_EQ(settings.getDrawComponent(), text);
    settings.selectDrawComponent(logo);
    EXPECT_FALSE(text->isSelected);
    EXPECT_EQ(settings.getDrawComponent(), logo);
    // Two selected at once (set by hand): the line wins the lookup.
    line->isSelected = true;
    // The logo is still flagged from the step above, so the result depends on lines being searched
    // before logos.
    EXPECT_EQ(settings.getDrawComponent(), line);
    // Called without an item, it clears the selection in all three lists.
    settings.selectDrawComponent();
    EXPECT_EQ(settings.getDrawComponent(), nullptr);
    EXPECT_FALSE(logo->isSelected || line->isSelected || text->isSelected);
}

TEST(DrawComponentTest, KindsAndTextItemDefaults)
{
    TextStyle sized;
    sized.fontSize = 20;
    const TextWatermark withSize(u"rightInfo"_s, sized, u"t"_s);
    // Without a size in the style, the standard size falls back to 14; the last argument replaces
    // the default position of (50, 50).
    const TextWatermark withoutSize(u"rightInfo"_s, TextStyle{}, u"t"_s, {3, 4});
    EXPECT_EQ(withSize.standardFontSize, 20);
    EXPECT_EQ(withoutSize.standardFontSize, 14);
    EXPECT_EQ(withSize.position, QPointF(50, 50));
    EXPECT_EQ(withoutSize.position, QPointF(3, 4));
    EXPECT_EQ(withSize.scale, 1);
    EXPECT_FALSE(withSize.isSelected);
    EXPECT_EQ(withSize.textDirection, Qt::LeftToRight);
    EXPECT_EQ(waterMarkerTypeName(withSize.type()), u"WaterMarkerTypeEnum.text"_s);
    EXPECT_EQ(waterMarkerTypeName(LogoPaintInfo().type()), u"WaterMarkerTypeEnum.image"_s);
    EXPECT_EQ(waterMarkerTypeName(LineInfo().type()), u"WaterMarkerTypeEnum.line"_s);
}

TEST(TextStyleTest, ConvertsToTheToolkitsFont)
{
    TextStyle style;
    style.fontFamily = u"Aileron"_s;
    style.fontSize = 18.2;
    style.fontWeight = 700;
    style.fontPosture = FontPosture::italic;
    style.letterSpacing = 1.5;
    const QFont font = style.toFont();
    EXPECT_EQ(font.family(), u"Aileron"_s);
    // The fractional size must survive, which rules out the integer point size setter: it would
    // turn 18.2 into 18.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 18.2);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_DOUBLE_EQ(font.letterSpacing(), 1.5);
    // The spacing type matters as much as the number, since QFont reads spacing as a percentage by
    // default and 1.5 would then mean 1.5% of the normal advance.
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
}

} // namespace
