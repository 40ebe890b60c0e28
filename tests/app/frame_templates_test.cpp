// The template table: every template offered, laid out and rendered from its
// row, on a real camera photo.

#include <gtest/gtest.h>

#include <QSet>

#include "frame_test_helpers.h"
#include "l10n.h"
#include "model/frame_templates.h"
#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;
using namespace frame_test;

namespace {

QString fixture(const QString &name)
{
    return QString::fromStdString(testing_support::fixturesDir()) + u"/photos/"_s + name;
}

// The area of image inside rect holds more than one colour: something is drawn there.
bool hasDrawing(const QImage &image, const QRect &rect)
{
    const QRect area = rect.intersected(image.rect());
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(image.pixel(x, y) & 0xF0F0F0);
    }
    return colours.size() > 1;
}

class FrameTemplatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerApplicationFonts(); }
    void TearDown() override { S::load({u"en"_s, {}}); }

    PhotoService service;
};

TEST_F(FrameTemplatesTest, TheDropdownOffersEveryTemplateOfTheTableWithItsTranslatedLabel)
{
    struct Case {
        AppLocale locale;
        QStringList labels;
    };
    const Case cases[] = {
        {{u"en"_s, {}}, {u"General bottom template"_s, u"General around template"_s, u"Gaussian blur template"_s}},
        {{u"zh"_s, u"CN"_s}, {u"通用底部边框模版"_s, u"通用白色边框模版"_s, u"高斯模糊模版"_s}},
        {{u"zh"_s, u"TW"_s}, {u"通用底部邊框模板"_s, u"通用白色邊框模板"_s, u"高斯模糊模板"_s}},
    };
    for (const Case &c : cases) {
        S::load(c.locale);
        const QList<TemplateOption> options = TemplateSettingInfo::getTemplateOptions();
        ASSERT_EQ(options.size(), frameTemplates().size());
        for (qsizetype i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].value, frameTemplates()[i].key());
            EXPECT_EQ(options[i].label, frameTemplates()[i].localizedLabel());
        }
        if (frameTemplates().size() == c.labels.size()) {
            for (qsizetype i = 0; i < options.size(); ++i)
                EXPECT_EQ(options[i].label, c.labels[i]) << c.locale.name().toStdString();
        }
    }
    EXPECT_EQ(frameTemplateKeys().first(), TemplateSettingInfo().selectValue());
}

TEST_F(FrameTemplatesTest, UnknownKeysFallBackToTheDefaultTemplate)
{
    EXPECT_EQ(findFrameTemplate(u"templateUnknown"_s), nullptr);
    EXPECT_EQ(&frameTemplateFor(u"templateUnknown"_s), &frameTemplates().first());
    EXPECT_EQ(&frameTemplateFor(QString()), &frameTemplates().first());
    for (const FrameTemplateInfo &frameTemplate : frameTemplates())
        EXPECT_EQ(findFrameTemplate(frameTemplate.key()), &frameTemplate);
}

// Every template of the table frames a real photo: the frame has the size its
// geometry gives, the photo sits where the geometry puts it, the standard
// texts are laid out inside the frame and the exported frame shows them.
TEST_F(FrameTemplatesTest, EveryTemplateLaysOutAndRendersACameraPhoto)
{
    const QString path = fixture(u"Canon EOS REBEL T3i.jpg"_s);
    const QImage photo = decode(ImageUtils::readPhoto(path).bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(photo.isNull());
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        SCOPED_TRACE(frameTemplate.key().toStdString());
        const ImageDetailInfoRef item = importedPhoto(path);
        item->templateSettingInfo.setSelectTemplateValue(frameTemplate.key());
        // The export keeps the photo's data: a plain frame on its block grid.
        const FrameGeometry g =
            frameTemplate.geometry(*item->basicEntity.width, *item->basicEntity.height, item->basicEntity.jpegBlock);
        ASSERT_EQ(QSize(g.photoWidth, g.photoHeight), photo.size());

        const QImage preview = decode(service.createTemplateImage(item)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(preview.size(), QSize(g.frameWidth, g.frameHeight));
        const QRect frame(0, 0, g.frameWidth, g.frameHeight);
        EXPECT_TRUE(frame.contains(QRect(g.photoX, g.photoY, g.photoWidth, g.photoHeight)));
        if (g.frameTemplate != FrameTemplate::blur) {
            // The photo itself, where the geometry puts it (JPEG noise aside).
            const QPoint centre(g.photoWidth / 2, g.photoHeight / 2);
            const QRgb expected = photo.pixel(centre);
            const QRgb shown = preview.pixel(centre + QPoint(g.photoX, g.photoY));
            EXPECT_NEAR(qRed(shown), qRed(expected), 24);
            EXPECT_NEAR(qGreen(shown), qGreen(expected), 24);
            EXPECT_NEAR(qBlue(shown), qBlue(expected), 24);
        }

        const TemplateSettingInfo &settings = item->templateSettingInfo;
        QStringList keys;
        for (const TextWatermarkRef &text : settings.textWatermarkList) {
            keys.append(text->key);
            EXPECT_TRUE(QRectF(frame).contains(text->position)) << text->key.toStdString();
            EXPECT_GE(text->position.y(), g.bandTop) << text->key.toStdString();
        }
        // Every text the template's slots name (in lines shown by default), and the divider it asks for.
        const TextLayoutSpec &layout = frameTemplate.spec.texts;
        for (const TextSlotSpec *slot : {&layout.left, &layout.centre, &layout.right}) {
            for (const TextLineSpec &line : slot->lines) {
                if (line.shownBy == LineSwitch::shootingDate)
                    continue; // off by default
                for (const TextItemSpec &text : line.items)
                    EXPECT_TRUE(keys.contains(patternKey(text.pattern))) << text.pattern.toStdString();
            }
        }
        if (layout.divider) {
            ASSERT_EQ(settings.lineInfoList.size(), 1);
            EXPECT_GE(settings.lineInfoList.first()->position.y(), g.bandTop);
        }

        const QImage exported = decode(service.createTemplateImage(item, true));
        ASSERT_EQ(exported.size(), preview.size());
        for (const TextWatermarkRef &text : settings.textWatermarkList) {
            if (text->text.isEmpty())
                continue;
            const QRect box(text->position.toPoint(), QSize(int(text->textStyle.fontSize.value_or(14)) * 3,
                                                            int(text->textStyle.fontSize.value_or(14))));
            EXPECT_TRUE(hasDrawing(exported, box)) << text->key.toStdString();
        }
    }
}

} // namespace
