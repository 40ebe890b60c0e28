// Frame geometry, layout, the watermark raster and composed frames.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QBuffer>
#include <QColorSpace>
#include <QFontInfo>
#include <QImageReader>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include <thread>

#include "classic_templates.h"
#include "extra/native.h"
#include "frame_test_helpers.h"
#include "model/camera_logo_store.h"
#include "recording_engine.h"
#include "service/frame_geometry.h"
#include "service/frame_layout.h"
#include "service/frame_render.h"
#include "utils/app_fonts.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;
using namespace frame_test;

namespace {

// Exercises the path from a photo's size and EXIF tags to a finished frame: geometry, placing of
// texts, logo and divider, the transparent raster of those items, and the composed JPEG. Layout
// tests build photos in memory from tag maps, while tests that need pixels write or pick a file
// and import it. Layout results live in the photo's templateSettingInfo and carry over from one
// layout call to the next, so several tests lay out twice on purpose to check what is kept and
// what is renewed. Composition runs through the service, which prepares a render job that
// renderFrame turns into bytes.
class FrameRenderingTest : public ::testing::Test {
protected:
    // The fonts have to be registered before the first layout, because expected positions and
    // sizes rest on measured text. Once for the suite is enough, since registration belongs to the
    // process and not to a single test.
    static void SetUpTestSuite() { registerApplicationFonts(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A photo of the given size whose texts come from a show-info list.
    ImageDetailInfoRef photoOf(int width, int height, const QVariantMap &exif = {})
    {
        // No file stands behind the path used here: size and tags come only from the map passed to
        // initExifData. Photos made this way suit layout checks, but not tests that decode or
        // encode the picture.
        PhotoBasicEntity entity;
        // The numeric tags are written as EXIF rationals, so the texts have to be derived from
        // them: 50/1 becomes 50mm and 28/10 becomes f/2.8 in the layout tests below.
        QVariantMap tags = {{u"Make"_s, u"Canon"_s},          {u"Model"_s, u"EOS 5D"_s},
                            {u"LensModel"_s, u"EF 50mm"_s},   {u"FocalLength"_s, u"50/1"_s},
                            {u"FNumber"_s, u"28/10"_s},       {u"ExposureTime"_s, u"1/250"_s},
                            {u"ISOSpeedRatings"_s, u"100"_s}, {u"DateTimeOriginal"_s, u"2023:05:01 12:34:56"_s}};
        // Inserting one map into another replaces keys that are already there. A caller can
        // therefore blank a default, as with an empty LensModel for a photo without a lens, and
        // leave the other tags alone.
        tags.insert(exif);
        entity.initExifData({{u"width"_s, width}, {u"height"_s, height}, {u"exif"_s, tags}},
                            QDateTime::currentDateTime(), 1, u"/nowhere/photo.jpg"_s);
        auto photo = std::make_shared<ImageDetailInfo>(u"/nowhere/photo.jpg"_s, entity, ImageThumbnail());
        photo->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
        // The frame texts are filled from the show-info list, which initExifData has to produce
        // first. The logo is set to none, so a test picks its own and hands it to the layout.
        photo->borderSettingInfo.initData(photo->basicEntity.showInfoList);
        return photo;
    }

    // Each test gets its own directory, as the fixture is built anew for every test, and the
    // directory is deleted with the fixture. Files written by one test can't be seen by another.
    QTemporaryDir dir;
    PhotoService service;
};

TEST(ApplicationFontsTest, EveryFamilyResolvesToAnInstalledFontWithChinese)
{
    // This test doesn't use the fixture, so it can't count on the suite's setup having run. When
    // both run in one process the fonts are registered twice, which the function has to tolerate.
    registerApplicationFonts();
    QStringList families = styleEditorFontFamilies();
    ASSERT_EQ(families.size(), 12);
    for (const QString &family : families) {
        const QFont font(family);
        // QFont accepts any name without complaint. QFontInfo tells which family is really used
        // after matching, so the checks look at that and not at the name asked for.
        const QFontInfo resolved(font);
        EXPECT_TRUE(QFontDatabase::families().contains(resolved.family())) << family.toStdString();
        // Chinese texts draw with real glyphs: the CJK font stands behind each family.
        const QRawFont cjk = QRawFont::fromFont(QFont(QFont::substitutes(family).last()));
        EXPECT_TRUE(cjk.supportsCharacter(QChar(0x4F73))) << family.toStdString();
    }
    EXPECT_EQ(QFontInfo(QFont(u"SourceHanSans"_s)).family(), u"Noto Sans CJK SC"_s);
}

// The table pins whole numbers because the layout tests reuse them: the row for 1000 x 800
// supplies the 890 and 90 of the bottom band and the 1160, 98 and 943 of the blurred card used
// further down.
TEST(FrameGeometryTest, WorkedValues)
{
    struct Case {
        int w, h, d;
        int aroundF, aroundW, aroundH;
        int bottomW, bottomH;
        int blurS, blurT, blurB, blurW, blurH;
    };
    // The rows fit simple shares, rounded down. For 4032 x 3024 the band is 9% of the width,
    // 362.88, so 362; square and upright photos use 10%. The white border is 2%, 80, giving 4032 +
    // 2 * 80 = 4192 wide and 3024 + 80 + 362 = 3466 high. The blurred card has 8% at the sides,
    // 322, half a band on top, 181, and below it the band plus a hundredth of the height, 362 + 30
    // = 392.
    const Case cases[] = {
        {6000, 4000, 540, 120, 6240, 4660, 6000, 4540, 480, 270, 580, 6960, 4850},
        {4000, 6000, 400, 80, 4160, 6480, 4000, 6400, 320, 200, 460, 4640, 6660},
        {1000, 1000, 100, 20, 1040, 1120, 1000, 1100, 80, 50, 110, 1160, 1160},
        {4032, 3024, 362, 80, 4192, 3466, 4032, 3386, 322, 181, 392, 4676, 3597},
        {1000, 800, 90, 20, 1040, 910, 1000, 890, 80, 45, 98, 1160, 943},
    };
    for (const Case &c : cases) {
        // The three templates are computed from the same photo size and compared as tuples, so a
        // failure prints all values of a template together. The trace adds the size that was being
        // tested.
        const FrameGeometry around = computeFrameGeometry(c.w, c.h, FrameTemplate::around);
        const FrameGeometry bottom = computeFrameGeometry(c.w, c.h, FrameTemplate::bottom);
        const FrameGeometry blur = computeFrameGeometry(c.w, c.h, FrameTemplate::blur);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(bottom.barHeight, c.d);
        EXPECT_EQ(std::tuple(around.border, around.frameWidth, around.frameHeight, around.photoX, around.photoY),
                  std::tuple(c.aroundF, c.aroundW, c.aroundH, c.aroundF, c.aroundF));
        EXPECT_EQ(std::tuple(bottom.frameWidth, bottom.frameHeight), std::tuple(c.bottomW, c.bottomH));
        EXPECT_EQ(std::tuple(blur.border, blur.blurTop, blur.blurBand, blur.frameWidth, blur.frameHeight),
                  std::tuple(c.blurS, c.blurT, c.blurB, c.blurW, c.blurH));
    }
    // An unknown or empty template key falls back to the bottom geometry. The layout is stricter:
    // initTemplateTextAndLogo places nothing for a key it doesn't know, as a later test checks.
    EXPECT_EQ(frameTemplateOf(u"templateUnknown"_s), FrameTemplate::bottom);
    EXPECT_EQ(frameTemplateOf(QString()), FrameTemplate::bottom);
}

// The expected values follow from a unit of a fifth of the band, 90 / 5 = 18: the lens text is 1
// unit high, the model 1.2 units or 21.6, and the brand 1.7 units or 30.6.
TEST_F(FrameRenderingTest, BottomLayoutOfA1000By800Photo)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800);
    // The three numbers are the frame's width, its height and the band's height. The band
    // therefore starts at 890 - 90 = 800, and the y positions expected below count from the top of
    // the frame and not of the band.
    initTemplateTextAndLogo(*photo, photo->borderSettingInfo.setSelectLogo(u"Others"_s), 1000, 890, 90,
                            photo->borderSettingInfo);
    const auto &texts = photo->templateSettingInfo.textWatermarkList;
    const TextWatermarkRef model = getTextWatermarkListByKey(texts, u"cameraModel"_s);
    const TextWatermarkRef lens = getTextWatermarkListByKey(texts, u"lensModel"_s);
    const TextWatermarkRef right = getTextWatermarkListByKey(texts, u"rightInfo"_s);
    const TextWatermarkRef brand = getTextWatermarkListByKey(texts, u"cameraBrand"_s);
    ASSERT_TRUE(model && lens && right && brand);
    // Model and lens are centred as one block. It starts 21 below the band's top at 821, and the
    // lens text, starting at 851 and 18 high, ends at 869, which leaves 21 to the bottom edge at
    // 890.
    EXPECT_EQ(model->position, QPointF(25, 821));
    EXPECT_DOUBLE_EQ(*model->textStyle.fontSize, 21.6);
    EXPECT_EQ(model->textStyle.fontFamily, u"Aileron"_s);
    EXPECT_EQ(lens->position, QPointF(25, 851));
    EXPECT_DOUBLE_EQ(*lens->textStyle.fontSize, 18);
    EXPECT_EQ(right->text, u"50mm f/2.8 1/250s  ISO 100"_s);
    EXPECT_DOUBLE_EQ(right->position.y(), 821);
    EXPECT_DOUBLE_EQ(*brand->textStyle.fontSize, 30.6) << "the Others logo draws the brand as text";
    EXPECT_EQ(brand->text, u"Canon"_s);
    ASSERT_EQ(photo->templateSettingInfo.lineInfoList.size(), 1);
    const LineInfo &line = *photo->templateSettingInfo.lineInfoList[0];
    // The divider is a twelfth of a unit wide, 18 / 12 = 1.5, rounded to 2. Its height is the band
    // less two units plus that twelfth, 90 - 36 + 1.5 = 55.5, rounded to 56. It stands one unit
    // below the band's top and one unit left of the right-hand texts.
    EXPECT_EQ(line.width, 2);
    EXPECT_EQ(line.height, 56);
    EXPECT_EQ(line.position, QPointF(right->position.x() - 18, 818));
    EXPECT_TRUE(photo->templateSettingInfo.logoPaintInfoList.isEmpty());
}

// With the lens text empty the model has the left side to itself. It grows from 1.2 to 1.4 units,
// 18 * 1.4 = 25.2, and is centred alone at 800 + (90 - 25.2) / 2 = 832.4.
TEST_F(FrameRenderingTest, WithoutLensTheModelIsLargerAndCentred)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800, {{u"LensModel"_s, u""_s}});
    initTemplateTextAndLogo(*photo, nullptr, 1000, 890, 90, photo->borderSettingInfo);
    const TextWatermarkRef model =
        getTextWatermarkListByKey(photo->templateSettingInfo.textWatermarkList, u"cameraModel"_s);
    ASSERT_TRUE(model);
    EXPECT_DOUBLE_EQ(*model->textStyle.fontSize, 25.2);
    const double height = 25.2; // one line, line height factor 1
    EXPECT_DOUBLE_EQ(model->position.y(), 800 + (90 - height) / 2);
    EXPECT_TRUE(photo->templateSettingInfo.lineInfoList.isEmpty()) << "no logo: no line";
}

// Issue 26, item 17: values that are missing still showed their units, and a
// photo without any EXIF got a band with a lone divider line. A missing
// value is an empty text, a value typed without its unit is shown with it,
// and the divider stands only with texts on both sides of it.
TEST_F(FrameRenderingTest, ValuesThatAreMissingStillShowTheirUnits)
{
    // Unlike photoOf this adds no default tags, since a default focal length or ISO value would
    // hide the cases where a value is missing.
    const auto photoWithTags = [](const QVariantMap &tags) {
        PhotoBasicEntity entity;
        entity.initExifData({{u"width"_s, 1000}, {u"height"_s, 800}, {u"exif"_s, tags}}, QDateTime::currentDateTime(), 1,
                            u"/nowhere/photo.jpg"_s);
        auto photo = std::make_shared<ImageDetailInfo>(u"/nowhere/photo.jpg"_s, entity, ImageThumbnail());
        photo->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
        photo->borderSettingInfo.initData(photo->basicEntity.showInfoList);
        return photo;
    };
    const QVariantMap noExposure = {{u"Make"_s, u"Canon"_s}, {u"Model"_s, u"EOS 5D"_s}};
    struct Case {
        const char *name;
        QVariantMap tags;
        QString logo;
        QMap<QString, QString> typed; // frame texts the user writes
        QString rightInfo;
        bool divider;
    };
    // The divider depends on texts or a logo to its left and on text to its right. A logo with
    // nothing on the right gives no line, while the last case has an empty rightInfo and still
    // gets one, because the shooting date stands there.
    const Case cases[] = {
        {"no EXIF at all, the Others logo", {}, u"Others"_s, {}, {}, false},
        {"no EXIF at all, a real logo", {}, u"Canon"_s, {}, {}, false},
        {"no exposure data, a real logo", noExposure, u"Canon"_s, {}, {}, false},
        {"no exposure data, the brand as text", noExposure, u"Others"_s, {}, {}, false},
        {"values typed without their units",
         {},
         u"Canon"_s,
         {{u"fNumber"_s, u"2.8"_s}, {u"isoSpeed"_s, u"100"_s}, {u"focalLength"_s, u"50"_s}, {u"exposureTime"_s, u"1/125"_s}},
         u"50mm f/2.8 1/125s  ISO 100"_s,
         true},
        {"values typed with their units",
         noExposure,
         u"Others"_s,
         {{u"fNumber"_s, u"f/2.8"_s}, {u"isoSpeed"_s, u"ISO 100"_s}},
         u"f/2.8  ISO 100"_s,
         true},
        {"only a date on the right", {{u"DateTimeOriginal"_s, u"2023:05:01 12:34:56"_s}}, u"Canon"_s, {}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageDetailInfoRef photo = photoWithTags(c.tags);
        // The units are checked before anything is typed, so these checks see only what came from
        // the tags. None of the cases has an exposure tag, so each of the four texts must be empty
        // at this point.
        BorderSettingInfo &border = photo->borderSettingInfo;
        // Neither the panels nor the band show a unit alone.
        for (const QString &key : {u"focalLength"_s, u"fNumber"_s, u"exposureTime"_s, u"isoSpeed"_s})
            EXPECT_EQ(border.textOf(key).toStdString(), "") << key.toStdString();
        for (const ShowInfoItem &item : *photo->basicEntity.showInfoList) {
            for (const QString &unit : {u"mm"_s, u"f/"_s, u"ISO"_s})
                EXPECT_FALSE(item.value(kShowInfoValue).contains(unit)) << item.value(kShowInfoLabel).toStdString();
        }
        // Typed values replace the texts in the border settings, after which the layout adds units
        // only where they lack: 2.8 and f/2.8 both print as f/2.8, and ISO 100 doesn't get a
        // second ISO.
        for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
            *border.textFor(it.key()) = it.value();
        initTemplateTextAndLogo(*photo, border.setSelectLogo(c.logo), 1000, 890, 90, border);
        const TextWatermarkRef right =
            getTextWatermarkListByKey(photo->templateSettingInfo.textWatermarkList, u"rightInfo"_s);
        // A missing rightInfo item and one with an empty text count as the same result, since
        // neither draws anything.
        EXPECT_EQ((right ? right->text : QString()).toStdString(), c.rightInfo.toStdString());
        EXPECT_EQ(photo->templateSettingInfo.lineInfoList.size(), c.divider ? 1 : 0);
    }
}

// Issue 26, item 18: a place-name custom text printed over the logo (lumora-batch
// --place on a Sony photo) and sat top-aligned against the model in the
// window. Custom texts take their place in the band's layout like the other
// texts: no two items of the band overlap, whatever the texts' lengths, also
// when the text grows after the first layout (a place name arriving).
TEST_F(FrameRenderingTest, APlaceNameTextPrintsOverTheLogo)
{
    const QString longPlace = u"Rietberg, North Rhine-Westphalia, Germany"_s;
    struct Case {
        const char *name;
        QString logo;
        QStringList customTexts;
        int width;
        bool lens;
    };
    // The widths set how scarce the room is: the same place name is tried from 4000 down to 1000
    // pixels wide. The last case adds a doubled name among three texts, so the layout has to
    // shorten or rearrange and can't rely on spare space.
    const Case cases[] = {
        {"a place name beside the Sony logo", u"Sony"_s, {longPlace}, 4000, true},
        {"a place name in a narrow frame", u"Sony"_s, {longPlace}, 1000, true},
        {"a place name without a lens", u"Canon"_s, {longPlace}, 3000, false},
        {"a place name with the brand as text", u"Others"_s, {longPlace}, 2000, true},
        {"three custom texts", u"Sony"_s, {longPlace, u"Holiday 2023"_s, longPlace + longPlace}, 3000, true},
    };
    for (const Case &c : cases) {
        // The second pass lays out with empty custom texts first and fills them in afterwards. It
        // catches positions or sizes that were fixed while the text was still empty and then kept.
        for (const bool arrivesLater : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (arrivesLater ? ", the text set after the first layout" : ""));
            const ImageDetailInfoRef photo =
                photoOf(c.width, c.width * 3 / 4, c.lens ? QVariantMap{} : QVariantMap{{u"LensModel"_s, u""_s}});
            BorderSettingInfo &border = photo->borderSettingInfo;
            for (qsizetype i = 0; i < c.customTexts.size(); ++i) {
                auto custom = std::make_shared<CustomText>();
                custom->type = CustomText::kTypeAddress;
                // The id becomes the item's key as a decimal string, so the text with id 1000 is
                // found again under "1000". The ids have to differ, or two custom texts would
                // share one item.
                custom->id = 1000 + i;
                custom->text = arrivesLater ? QString() : c.customTexts[i];
                border.customTextList.append(custom);
            }
            // The band is a tenth of the width here, a simple figure of the test's own and not the
            // 9% of computeFrameGeometry. A width of 1000 gives a photo height of 750, a band of
            // 100 and a band bottom of 850.
            const int band = c.width / 10;
            const int bandBottom = c.width * 3 / 4 + band;
            const CammeraLogoRef logo = border.setSelectLogo(c.logo);
            initTemplateTextAndLogo(*photo, logo, c.width, bandBottom, band, border);
            if (arrivesLater) {
                for (qsizetype i = 0; i < c.customTexts.size(); ++i)
                    border.customTextList[i]->text = c.customTexts[i];
                initTemplateTextAndLogo(*photo, logo, c.width, bandBottom, band, border);
            }
            const TemplateSettingInfo &settings = photo->templateSettingInfo;
            // Texts, logo and divider are all reduced to named rectangles, so that one pair check
            // covers every kind of overlap. Empty texts are left out because they draw nothing,
            // wherever they stand.
            QList<std::pair<QString, QRectF>> boxes;
            for (const TextWatermarkRef &text : settings.textWatermarkList) {
                if (!text->text.isEmpty())
                    boxes.append({text->key, QRectF(text->position, measureText(text->text, text->textStyle))});
            }
            for (const LogoPaintInfoRef &item : settings.logoPaintInfoList)
                boxes.append({u"logo"_s, QRectF(item->position, QSizeF(item->width, item->height))});
            for (const LineInfoRef &line : settings.lineInfoList)
                boxes.append({u"divider"_s, QRectF(line->position, QSizeF(line->width, line->height))});
            for (qsizetype i = 0; i < c.customTexts.size(); ++i) {
                const TextWatermarkRef text = getTextWatermarkListByKey(settings.textWatermarkList, QString::number(1000 + i));
                ASSERT_TRUE(text);
                EXPECT_FALSE(text->text.isEmpty()) << "shown, shortened if need be";
                // The box is measured from the placed item and not from the text the user wrote,
                // because the layout may have shortened it. Half a pixel is allowed at the right
                // and bottom for fractional text sizes.
                const QRectF box(text->position, measureText(text->text, text->textStyle));
                EXPECT_GE(box.top(), bandBottom - band) << "in the band";
                EXPECT_LE(box.bottom(), bandBottom + 0.5);
                EXPECT_GE(box.left(), 0);
                EXPECT_LE(box.right(), c.width + 0.5);
            }
            for (qsizetype i = 0; i < boxes.size(); ++i) {
                for (qsizetype j = i + 1; j < boxes.size(); ++j) {
                    // QRectF::intersects is false for rectangles that merely share an edge, so
                    // items may touch. Starting j at i + 1 compares each pair once and no box with
                    // itself.
                    EXPECT_FALSE(boxes[i].second.intersects(boxes[j].second))
                        << boxes[i].first.toStdString() << " and " << boxes[j].first.toStdString();
                }
            }
        }
    }
}

TEST_F(FrameRenderingTest, ARealLogoReplacesTheBrandTextAndIsSizedForTheFrame)
{
    const ImageDetailInfoRef photo = photoOf(6000, 4000);
    photo->borderSettingInfo.setSelectLogo(u"Canon"_s);
    const CammeraLogoRef canon = photo->borderSettingInfo.getSelectLogoItem();
    ASSERT_TRUE(canon);
    // The logo's height is 209 in a band of 540. Its width follows from the source image of 1440 x
    // 301: 1440 * 209 / 301 is about 999.9, hence the tolerance of one pixel.
    const LogoPaintInfoRef logo = getLogoPaintInfo(canon, 6000, 540);
    EXPECT_EQ(logo->height, 209);
    EXPECT_EQ(logo->standardHeight, 209);
    EXPECT_NEAR(logo->width, 1440 * 209 / 301.0, 1);

    // First the Others logo (brand text), then the real one.
    initTemplateTextAndLogo(*photo, CameraLogoStore::cameraLogoOptions()[0], 6000, 4540, 540, photo->borderSettingInfo);
    ASSERT_TRUE(getTextWatermarkListByKey(photo->templateSettingInfo.textWatermarkList, u"cameraBrand"_s));
    initTemplateTextAndLogo(*photo, canon, 6000, 4540, 540, photo->borderSettingInfo);
    EXPECT_FALSE(getTextWatermarkListByKey(photo->templateSettingInfo.textWatermarkList, u"cameraBrand"_s));
    ASSERT_EQ(photo->templateSettingInfo.logoPaintInfoList.size(), 1);
    // The centring uses the unrounded logo height, 301 * 1000 / 1440, about 209.03, and not the
    // 209 stored in the item. The logo's top is thus at about 4165.49.
    EXPECT_DOUBLE_EQ(photo->templateSettingInfo.logoPaintInfoList[0]->position.y(),
                     4000 + (540 - 301 * 1000 / 1440.0) / 2);

    // The style editor's scale: the image is re-made at the new height.
    LogoPaintInfoRef item = photo->templateSettingInfo.logoPaintInfoList[0];
    item->scale = 2;
    // Scaling works from standardHeight, which stays at 209, and writes only the result to height:
    // 209 * 2 = 418. If standardHeight changed too, repeated scaling would add up.
    reGenerateLogoInfo(item);
    EXPECT_EQ(item->height, 418);
    EXPECT_EQ(item->standardHeight, 209);
}

// The logo keeps its place as the texts do (it used to be put back).
TEST_F(FrameRenderingTest, ALaidOutFrameKeepsTheUsersEditsAndLogoButPutsTheLineBack)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800);
    photo->borderSettingInfo.setSelectLogo(u"Canon"_s);
    const CammeraLogoRef canon = photo->borderSettingInfo.getSelectLogoItem();
    initTemplateTextAndLogo(*photo, canon, 1000, 890, 90, photo->borderSettingInfo);
    TemplateSettingInfo &settings = photo->templateSettingInfo;
    const TextWatermarkRef model = getTextWatermarkListByKey(settings.textWatermarkList, u"cameraModel"_s);
    // Position and colour are changed on the item, as an edit in the window does, while the name
    // is changed in the border settings. The second layout must keep the former and take over the
    // latter.
    model->position = {300, 40};
    model->textStyle.color = Qt::red;
    settings.logoPaintInfoList[0]->position = {1, 1};
    settings.lineInfoList[0]->position = {2, 2};
    photo->borderSettingInfo.cameraModel = u"renamed"_s;

    initTemplateTextAndLogo(*photo, canon, 1000, 890, 90, photo->borderSettingInfo);

    // Comparing the references shows that the item is updated in place. Code that holds a
    // reference to it, as this test does, sees the new text without looking it up again.
    EXPECT_EQ(getTextWatermarkListByKey(settings.textWatermarkList, u"cameraModel"_s), model);
    EXPECT_EQ(model->position, QPointF(300, 40));
    EXPECT_EQ(model->textStyle.color, QColor(Qt::red));
    EXPECT_EQ(model->text, u"renamed"_s);
    EXPECT_EQ(settings.logoPaintInfoList[0]->position, QPointF(1, 1));
    EXPECT_NE(settings.lineInfoList[0]->position, QPointF(2, 2));
}

// A keystroke in a text lays the frame out again: the logo is not resized
// and the divider not drawn again, both come back as the same shared bytes.
TEST_F(FrameRenderingTest, LayingOutAgainReusesTheResizedLogoAndTheDivider)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800);
    photo->borderSettingInfo.setSelectLogo(u"Canon"_s);
    TemplateSettingInfo &settings = photo->templateSettingInfo;
    service.prepareTemplateImage(*photo, false);
    ASSERT_EQ(settings.logoPaintInfoList.size(), 1);
    ASSERT_EQ(settings.lineInfoList.size(), 1);
    // These copies share their bytes with the items and keep them alive. Without them a freed
    // buffer could be replaced by a new one at the same address, and the pointer comparisons below
    // would pass by chance.
    const QByteArray logo = settings.logoPaintInfoList[0]->imageBytes;
    const QByteArray divider = settings.lineInfoList[0]->imageBytes;
    ASSERT_FALSE(logo.isEmpty());
    ASSERT_FALSE(divider.isEmpty());

    photo->borderSettingInfo.cameraModel = u"EOS 5D Mark"_s;
    service.prepareTemplateImage(*photo, false);

    EXPECT_EQ(getTextWatermarkListByKey(settings.textWatermarkList, u"cameraModel"_s)->text, u"EOS 5D Mark"_s);
    // constData gives plain pointers, so this compares addresses and not contents. An equal image
    // that was made again would fail, which is the point.
    EXPECT_EQ(settings.logoPaintInfoList[0]->imageBytes.constData(), logo.constData()) << "resized again";
    EXPECT_EQ(settings.lineInfoList[0]->imageBytes.constData(), divider.constData()) << "drawn again";

    // Another band size has a divider of its own.
    initTemplateTextAndLogo(*photo, photo->borderSettingInfo.getSelectLogoItem(), 6000, 4540, 540,
                            photo->borderSettingInfo);
    const LineInfo &large = *settings.lineInfoList[0];
    EXPECT_NE(large.imageBytes, divider);
    EXPECT_EQ(decode(large.imageBytes).size(), QSize(int(large.width), int(large.height)));
    EXPECT_EQ(std::pair(large.width, large.height), std::pair(9.0, 333.0)) << "a unit of 108: 540 - 2 * 108 + 108 / 12";
}

// The blurred card has a layout function of its own, so this one must return without adding items.
// An unknown key gets the same treatment here, though its geometry falls back to the bottom
// template.
TEST_F(FrameRenderingTest, OtherTemplatesLeaveTheBottomLayoutAlone)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800);
    for (const QString &key : {u"templateGaussianBlur"_s, u"templateUnknown"_s}) {
        photo->templateSettingInfo.setSelectTemplateValue(key);
        initTemplateTextAndLogo(*photo, nullptr, 1000, 890, 90, photo->borderSettingInfo);
        EXPECT_TRUE(photo->templateSettingInfo.textWatermarkList.isEmpty()) << key.toStdString();
    }
}

// Issue 26, item 18 on the blurred card: a place name that arrives after the
// first layout is placed at its own size, centred below the card's texts and
// inside the frame, as a text that was there from the start.
TEST_F(FrameRenderingTest, APlaceNameTextOnTheBlurredCardIsCentredAtItsOwnSize)
{
    for (const QString &place : {u"Rietberg, North Rhine-Westphalia, Germany"_s,
                                 u"Rietberg, North Rhine-Westphalia, Germany, Europe, Earth, Solar System"_s}) {
        const ImageDetailInfoRef photo = photoOf(1000, 800);
        photo->templateSettingInfo.setSelectTemplateValue(u"templateGaussianBlur"_s);
        auto custom = std::make_shared<CustomText>(CustomText{CustomText::kTypeAddress, QString(), 42});
        photo->borderSettingInfo.customTextList.append(custom);
        // The arguments are frame width, band height and frame height, in another order than for
        // initTemplateTextAndLogo. The values are those of a 1000 x 800 photo: 1160, 98 and 943.
        // The first call runs with the custom text still empty.
        createImageWithTextForBlurBackgroud(1160, 98, 943, *photo);
        custom->text = place;
        createImageWithTextForBlurBackgroud(1160, 98, 943, *photo);
        const auto &texts = photo->templateSettingInfo.textWatermarkList;
        const TextWatermarkRef text = getTextWatermarkListByKey(texts, u"42"_s);
        ASSERT_TRUE(text);
        const QRectF box(text->position, measureText(text->text, text->textStyle));
        // Centring is checked on the measured box with one pixel of tolerance. The longer of the
        // two place names tests that the text still fits between 0 and 1160.
        EXPECT_NEAR(box.center().x(), 1160 / 2.0, 1.0) << place.toStdString();
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), 1160);
        for (const TextWatermarkRef &other : texts) {
            if (other == text || other->text.isEmpty())
                continue;
            EXPECT_FALSE(box.intersects(QRectF(other->position, measureText(other->text, other->textStyle))))
                << other->key.toStdString();
        }
    }
}

TEST_F(FrameRenderingTest, BlurLayoutRowsFollowTheLensAndDateOptions)
{
    struct Case {
        bool lens, date;
        bool hasRightInfo, hasDate;
    };
    const Case cases[] = {{true, false, true, false}, {false, true, false, true}, {true, true, true, true}};
    for (const Case &c : cases) {
        const ImageDetailInfoRef photo = photoOf(1000, 800);
        photo->templateSettingInfo.setSelectTemplateValue(u"templateGaussianBlur"_s);
        photo->templateSettingInfo.gaussOptionIsDisplayLensParameters = c.lens;
        photo->templateSettingInfo.gaussOptionIsShootDateTime = c.date;
        createImageWithTextForBlurBackgroud(1160, 98, 943, *photo);
        const auto &texts = photo->templateSettingInfo.textWatermarkList;
        const TextWatermarkRef brand = getTextWatermarkListByKey(texts, u"cameraBrand"_s);
        ASSERT_TRUE(brand);
        EXPECT_EQ(brand->textStyle.fontPosture, FontPosture::italic);
        EXPECT_EQ(brand->textStyle.color, QColor(Qt::white));
        EXPECT_EQ(getTextWatermarkListByKey(texts, u"rightInfo"_s) != nullptr, c.hasRightInfo);
        const TextWatermarkRef date = getTextWatermarkListByKey(texts, u"shootDateTime"_s);
        EXPECT_EQ(date != nullptr, c.hasDate);
        // The card's unit is a sixth of its band, 98 / 6, about 16.33. With the lens row off, the
        // date moves up to the second row: 845 + 1.5 units + 1.8 units + 0.5 unit is about 907.07.
        // With both rows on, the date stands elsewhere, so its position is checked only in this
        // case.
        const double u = 98 / 6.0;
        if (c.hasDate && !c.lens) {
            const double k = 0.5, firstRow = 1.5 * u;
            EXPECT_DOUBLE_EQ(date->position.y(), 943 - 98 + firstRow + 1.8 * u + k * u) << "the date takes row 2";
        }
        EXPECT_TRUE(photo->templateSettingInfo.logoPaintInfoList.isEmpty());
    }
}

TEST_F(FrameRenderingTest, CustomTextsAreLaidOutAndKeyedByTheirId)
{
    const ImageDetailInfoRef photo = photoOf(1000, 800);
    photo->borderSettingInfo.customTextList.append(
        std::make_shared<CustomText>(CustomText{CustomText::kTypeCommon, u"hello"_s, 42}));
    initTemplateTextAndLogo(*photo, nullptr, 1000, 890, 90, photo->borderSettingInfo);
    const TextWatermarkRef custom = getTextWatermarkListByKey(photo->templateSettingInfo.textWatermarkList, u"42"_s);
    ASSERT_TRUE(custom);
    // In the band (below y = 800), right of the model; alone, centred in the
    // band's height as the brand is (issue 26, item 18: not top-aligned).
    EXPECT_DOUBLE_EQ(custom->position.y(), 800 + (90 - measureText(custom->text, custom->textStyle).height()) / 2);
    EXPECT_GT(custom->position.x(), 25);
    EXPECT_EQ(custom->standardFontSize, 18);
    // Removing hands back the item that was taken out, and a second call with the same key finds
    // nothing and returns null, so a caller can tell whether there was anything to remove.
    EXPECT_EQ(removeTextWatermarkByKey(photo->templateSettingInfo.textWatermarkList, u"42"_s), custom);
    EXPECT_EQ(removeTextWatermarkByKey(photo->templateSettingInfo.textWatermarkList, u"42"_s), nullptr);
}

TEST_F(FrameRenderingTest, RastersAreTransparentAndClippedToTheFrame)
{
    // The height comes before the width in this call: 90 and 1000 make an image 1000 wide and 90
    // high.
    const QImage empty = decode(ImageUtils::createEmptyPng(90, 1000));
    EXPECT_EQ(empty.size(), QSize(1000, 90));
    EXPECT_EQ(qAlpha(empty.pixel(500, 45)), 0);

    WatermarkSnapshot items;
    TextStyle style;
    style.fontFamily = u"Aileron"_s;
    style.fontSize = 40;
    style.color = Qt::black;
    // The text starts 100 pixels from the right edge and is much wider than that, so the raster
    // has to cut it off. Its position says where the cropped image belongs in the frame.
    items.texts.append({u"far beyond the right edge"_s, style, QPointF(900, 100)});
    const WatermarkRaster raster = _createWatermarkImage(items, 1000, 200);
    const QImage image = decode(raster.png);
    EXPECT_LE(raster.position.x() + image.width(), 1000);
    EXPECT_LE(raster.position.y() + image.height(), 200);
    EXPECT_GE(raster.position.x(), 0);
    bool drawn = false;
    for (int x = 0; x < image.width(); ++x)
        drawn = drawn || qAlpha(image.pixel(x, 100 - raster.position.y() + 20)) > 0;
    EXPECT_TRUE(drawn);
    // With no items there is nothing to crop to, so the raster is a single pixel and not an empty
    // image that couldn't be encoded.
    EXPECT_EQ(decode(_createWatermarkImage({}, 1000, 200).png).size(), QSize(1, 1));
}

TEST_F(FrameRenderingTest, ComposedFramesHaveTheTemplatesSizes)
{
    const QString path = writeCameraJpeg(QDir(dir.path()), u"photo.jpg"_s, 1000, 800);
    const ImageDetailInfoRef photo = importedPhoto(path);
    struct Case {
        QString templateKey;
        QSize size;
    };
    // Keeping the photo's data, the white border of 20 pixels grows to the
    // next whole block (24: the photo's blocks are 8 x 8); re-encoding, it
    // keeps its share of the width.
    const Case cases[] = {
        {u"templateBottomNormal"_s, {1000, 890}},
        {u"templateAroundBoder"_s, {1048, 914}},
        {u"templateGaussianBlur"_s, {1160, 943}},
    };
    const Case reencoded = {u"templateAroundBoder"_s, {1040, 910}};
    for (const Case &c : cases) {
        photo->templateSettingInfo.setSelectTemplateValue(c.templateKey);
        // The photo is shared by all cases, and a layout builds on the items it finds. The reset
        // after each change of template keeps the items of one from being carried into the next.
        photo->templateSettingInfo.reset();
        const QImage preview = decode(service.createTemplateImage(photo));
        const QImage exported = decode(service.createTemplateImage(photo, true));
        EXPECT_EQ(preview.size(), c.size) << c.templateKey.toStdString();
        EXPECT_EQ(exported.size(), c.size) << c.templateKey.toStdString();
        // With the third argument set the call returns no bytes, so a caller mustn't take an empty
        // result in that mode for a failure.
        EXPECT_TRUE(service.createTemplateImage(photo, true, true).isEmpty());
    }
    service.setExportOptions({.reencode = true});
    photo->templateSettingInfo.setSelectTemplateValue(reencoded.templateKey);
    photo->templateSettingInfo.reset();
    EXPECT_EQ(decode(service.createTemplateImage(photo)).size(), reencoded.size);
    EXPECT_EQ(decode(service.createTemplateImage(photo, true)).size(), reencoded.size);
    // Around: the photo sits at (20, 20) on white, the band runs from 820 to 910.
    photo->templateSettingInfo.setSelectTemplateValue(u"templateAroundBoder"_s);
    // Re-encoding is still switched on at this point, which is why the border is 20 and not 24.
    // The probes lie in the border, just inside the photo, and in the band, where a preview has no
    // items drawn over the white.
    const QImage around = decode(service.createTemplateImage(photo));
    EXPECT_EQ(around.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_NE(around.pixel(25, 25), qRgb(255, 255, 255));
    EXPECT_EQ(around.pixel(500, 860), qRgb(255, 255, 255));
}

TEST_F(FrameRenderingTest, ExportDrawsTheItemsOnlyWhenAsked)
{
    const QString path = writeCameraJpeg(QDir(dir.path()), u"photo.jpg"_s, 1000, 800);
    const ImageDetailInfoRef photo = importedPhoto(path);
    const QByteArray preview = service.createTemplateImage(photo);
    const QByteArray withItems = service.createTemplateImage(photo, true);
    photo->templateSettingInfo.showTemplateTextAndLogo = false;
    const QByteArray withoutItems = service.createTemplateImage(photo, true);
    // Preview and export differ only by the drawn items: with showTemplateTextAndLogo off, the
    // export is the same down to the last byte. This needs an encoder that gives equal bytes for
    // equal input.
    EXPECT_EQ(withoutItems, preview);
    EXPECT_NE(withItems, preview);
    // The model text is dark ink on the white band.
    const QImage framed = decode(withItems);
    int dark = 0;
    // Row 833 runs through the middle of the model text, which starts at (25, 821) and is 21.6
    // high. Adding the comparison counts the dark pixels, and more than five are asked for so that
    // a stray one isn't enough.
    for (int x = 25; x < 120; ++x)
        dark += qGray(framed.pixel(x, 833)) < 128;
    EXPECT_GT(dark, 5);
}

// The export's metadata choice travels with the render job to the engine's
// frame request; a preview keeps everything.
TEST_F(FrameRenderingTest, TheMetadataChoiceReachesTheEngine)
{
    const QString path = writeCameraJpeg(QDir(dir.path()), u"photo.jpg"_s, 1000, 800);
    const ImageDetailInfoRef photo = importedPhoto(path);
    const struct {
        ExportMetadata choice;
        int32_t engineValue;
    } cases[] = {{ExportMetadata::all, 0}, {ExportMetadata::noLocation, 1}, {ExportMetadata::none, 2}};
    for (const auto &test : cases) {
        service.setExportOptions({.metadata = test.choice});
        // The preview is prepared with the export option already set, so this shows that the
        // choice is ignored for previews and not merely unset.
        EXPECT_EQ(service.prepareTemplateImage(*photo, false).metadata, ExportMetadata::all) << "a preview";
        const FrameRenderJob job = service.prepareTemplateImage(*photo, true);
        EXPECT_EQ(job.metadata, test.choice);
        ImageExTool::setLibraryName(u"librecording_engine.so"_s);
        std::thread worker([&] {
            // The value -1 is none of the expected ones, so a number left from the previous choice
            // can't pass for a call that never reached the engine. Setting, rendering and checking
            // all happen on the worker thread.
            recordedCall()->metadata = -1;
            EXPECT_FALSE(renderFrame(job).isEmpty());
            EXPECT_EQ(recordedCall()->metadata, test.engineValue);
        });
        // The worker uses job and test by reference and renders with the recording library, so it
        // has to finish before the default library name is put back and these objects go out of
        // scope.
        worker.join();
        ImageExTool::setLibraryName(QString::fromLatin1(ImageExTool::kDefaultLibraryName));
    }
    service.setExportOptions({});
}

TEST_F(FrameRenderingTest, APhotoWithoutSizeCannotBeFramed)
{
    auto photo = std::make_shared<ImageDetailInfo>(u"/nowhere.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    // The error has to come before the layout starts: the check after it finds no texts, so a
    // failed call leaves the photo's template settings without half-made items.
    EXPECT_THROW(service.createTemplateImage(photo), FrameRenderError);
    EXPECT_TRUE(photo->templateSettingInfo.textWatermarkList.isEmpty());
}

// The frame as it was made before one decode and one encode did it: turned
// upright through a quality-80 copy, the blur card encoded at quality 95, then
// composited with the items' raster.
QByteArray framedTheOldWay(const FrameRenderJob &job, const QByteArray &original, int orientation)
{
    const FrameGeometry &g = job.geometry;
    // Orientation 1 is already upright, so the original bytes are used as they are and the extra
    // lossy copy is made only for values above 1.
    ImageBytes photo = orientation > 1 ? ImageExTool::autoRotateImage(original) : ImageBytes::fromByteArray(original);
    if (g.frameTemplate == FrameTemplate::blur) {
        const int w = g.photoWidth;
        // The view points into the bytes that photo holds. That works because the call has
        // finished before its result replaces them. The first two arguments are whole numbers and
        // the last a fraction: a width of 250 gives 4, 4 and 12.5.
        photo = ImageExTool::applyBlurShadow(w / 60, w / 60, g.border, g.blurTop, g.border, g.blurBand, photo.view(),
                                             w / 20.0);
    }
    // The offset is negative because it gives the frame's corner as seen from the photo's corner:
    // a photo at (24, 24) gives (-24, -24). The blurred card already contains its margins, so it
    // needs none, and for the bottom template the photo starts at the frame's corner.
    const QPoint offset = g.frameTemplate == FrameTemplate::around ? QPoint(-g.photoX, -g.photoY) : QPoint();
    const WatermarkRaster overlay = _createWatermarkImage(job.items, g.frameWidth, g.frameHeight);
    // The frame's height is passed before its width here, while _createWatermarkImage above takes
    // the width first. Swapping them would go unnoticed by the compiler.
    return ImageExTool::compositeImages(photo.view(), offset.x(), offset.y(), overlay.png, g.frameHeight, g.frameWidth,
                                        overlay.position)
        .toByteArray();
}

// Averages the absolute difference per colour channel on the 0 to 255 scale. Two pixels of which
// one differs by 6 in red alone give 6 / (3 * 2) = 1. Both images must have the same size, since b
// is read at a's coordinates; for empty images the result is not a number, which fails a less-than
// check.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// Every orientation and template: the same frame as before (size, photo,
// items), upright in a single encoding, with the profile kept.
TEST_F(FrameRenderingTest, ExportsMatchTheOlderPathForEveryOrientationAndTemplate)
{
    // The eight EXIF orientations cover all turns and mirrorings. From 5 on, width and height are
    // swapped, so the 360 x 240 picture is framed as 240 x 360.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = dir.filePath(u"turned_%1.jpg"_s.arg(orientation));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray original = toByteArray(testing_support::makeProfiledJpeg(360, 240, orientation));
        file.write(original);
        // The file is closed before the import so that buffered bytes are on disk when the path is
        // read.
        file.close();
        const ImageDetailInfoRef photo = importedPhoto(path);
        for (const QString &key : {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", " + key.toStdString());
            photo->templateSettingInfo.setSelectTemplateValue(key);
            photo->templateSettingInfo.reset();
            // Both paths take geometry and items from the same job, so a difference can come only
            // from how the picture is turned, composed and encoded, not from the layout.
            const FrameRenderJob job = service.prepareTemplateImage(*photo, true);
            const QByteArray framed = renderFrame(job).toByteArray();
            const QByteArray before = framedTheOldWay(job, original, orientation);
            ASSERT_FALSE(before.isEmpty());

            QBuffer buffer;
            buffer.setData(framed);
            QImageReader reader(&buffer, "jpeg");
            EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone) << "orientation 1";
            // QImageReader doesn't apply an orientation unless asked to, so this gives the pixels
            // as stored. They match the older frame only if the export really turned them and
            // didn't just keep the tag.
            const QImage image = reader.read();
            const QImage old = decode(before);
            EXPECT_EQ(image.size(), QSize(job.geometry.frameWidth, job.geometry.frameHeight));
            // This has to be an assertion that stops the test, because meanDifference reads both
            // images at the same coordinates.
            ASSERT_EQ(image.size(), old.size());
            EXPECT_TRUE(image.colorSpace().isValid()) << "the colour profile is kept";
            // The older path encodes more often and loses a little each time, so the pixels can't
            // be equal. A picture that is turned wrongly or shifted differs by far more than 1.5
            // on average.
            EXPECT_LT(meanDifference(image, old), 1.5);
        }
    }
}

// Exports keep the photo's colour profile and its camera data.
TEST_F(FrameRenderingTest, ExportsKeepTheIccProfileAndExif)
{
    const QString fixture = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s;
    const ImageDetailInfoRef photo = importedPhoto(fixture);
    for (const QString &templateKey : {u"templateBottomNormal"_s, u"templateGaussianBlur"_s}) {
        photo->templateSettingInfo.setSelectTemplateValue(templateKey);
        photo->templateSettingInfo.reset();
        const QString out = QDir(dir.path()).filePath(templateKey + u".jpg"_s);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(service.createTemplateImage(photo, true));
        // Closing flushes the export to disk, since exiftool opens the file by its path in another
        // process.
        file.close();

        QProcess exiftool;
        // The -s3 option prints bare values, one per line, and -n prints numbers in place of
        // words, so the orientation reads 1. The program has to be installed: if it can't be
        // started, waiting for it returns false and the test fails.
        exiftool.start(u"exiftool"_s, {u"-s3"_s, u"-n"_s, u"-ProfileDescription"_s, u"-Orientation"_s, u"-Make"_s,
                                       u"-GPSLatitude"_s, u"-ExifImageWidth"_s, u"-ExifImageHeight"_s, out});
        ASSERT_TRUE(exiftool.waitForFinished(30'000));
        const QStringList values = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed().split(u'\n');
        const QSize size = QImage(out).size();
        // exiftool leaves out a tag it doesn't find, so a lost one shortens the list and fails the
        // comparison. The EXIF dimensions must be those of the frame and not of the photo, which
        // is why they are compared with the size of the exported image.
        EXPECT_EQ(values, (QStringList{u"sRGB IEC61966-2.1"_s, u"1"_s, u"Apple"_s, u"41.853"_s,
                                       QString::number(size.width()), QString::number(size.height())}))
            << templateKey.toStdString();
    }
}

} // namespace
