// Exports at a chosen size and quality: the framed file's long edge, a frame
// laid out for that size (not a shrunken full-size frame), the quality read
// back from the file's quantization tables, and the engine's path.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImageReader>
#include <QBuffer>

#include <array>
#include <cmath>
#include <optional>

#include "classic_templates.h"
#include "frame_test_helpers.h"
#include "service/export_sizing.h"
#include "service/frame_layout.h"
#include "service/frame_geometry.h"
#include "service/frame_render.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;
using namespace frame_test;

namespace {

// The JPEG standard's luminance quantization table (Annex K), in natural order.
constexpr std::array<int, 64> kStandardLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

// Where the i-th value of a table as the file stores it (zigzag) sits in natural order.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard luminance table scaled for a quality, as libjpeg scales it.
std::array<int, 64> luminanceTableFor(int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i)
        table[i] = std::clamp((kStandardLuminance[i] * scale + 50) / 100, 1, 255);
    return table;
}

// The file's quantization table 0 (luminance), in natural order, read from its DQT segments.
std::optional<std::array<int, 64>> luminanceTableOf(const QByteArray &jpeg)
{
    const auto byteAt = [&](qsizetype at) { return int(quint8(jpeg.at(at))); };
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byteAt(at) == 0xFF) {
        const int marker = byteAt(at + 1);
        const int length = byteAt(at + 2) << 8 | byteAt(at + 3);
        if (marker == 0xDA)
            break;
        if (marker == 0xDB) {
            for (qsizetype table = at + 4; table < at + 2 + length;) {
                const bool sixteenBit = byteAt(table) >> 4;
                const int id = byteAt(table) & 0x0F;
                std::array<int, 64> values{};
                for (int i = 0; i < 64; ++i) {
                    values[kZigzag[i]] =
                        sixteenBit ? byteAt(table + 1 + 2 * i) << 8 | byteAt(table + 2 + 2 * i) : byteAt(table + 1 + i);
                }
                if (id == 0)
                    return values;
                table += 1 + (sixteenBit ? 128 : 64);
            }
        }
        at += 2 + length;
    }
    return std::nullopt;
}

QSize imageSizeOf(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

class ExportSizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerApplicationFonts(); }

    // The 22-megapixel fixture (5760 x 3840, a Canon with its lens), with the Canon logo.
    ImageDetailInfoRef fixturePhoto(const QString &templateKey)
    {
        const QString path = QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Issue 266.jpg"_s;
        ImageDetailInfoRef photo = importedPhoto(path);
        photo->borderSettingInfo.setSelectLogo(u"Canon"_s);
        photo->templateSettingInfo.setSelectTemplateValue(templateKey);
        return photo;
    }

    PhotoService service;
};

// The texts of a frame by what they say (each says something else), for comparing layouts.
struct LaidOutText {
    QPointF position;
    double fontSize = 0;
};
QMap<QString, LaidOutText> textsOf(const WatermarkSnapshot &items)
{
    QMap<QString, LaidOutText> texts;
    for (const WatermarkSnapshot::Text &text : items.texts)
        texts.insert(text.text, {text.position, text.style.fontSize.value_or(0)});
    return texts;
}

TEST_F(ExportSizeTest, EachSizeAndQualityGivesThatFileAndAFrameLaidOutForItsSize)
{
    const struct Case {
        QString templateKey;
        int longEdge; // 0: the original size
        int quality;
        QSize frame;  // the framed file's size
        QString path; // the engine's plan
    } cases[] = {
        {u"templateBottomNormal"_s, 0, 100, {5760, 4358}, u"lossless"_s},
        {u"templateBottomNormal"_s, 0, 85, {5760, 4358}, u"reencode: quality 85"_s},
        {u"templateBottomNormal"_s, 2048, 100, {2048, 1549}, u"reencode: resized"_s},
        {u"templateBottomNormal"_s, 2048, 80, {2048, 1549}, u"reencode: resized"_s},
        {u"templateBottomNormal"_s, 1024, 90, {1024, 775}, u"reencode: resized"_s},
        {u"templateAroundBoder"_s, 2048, 100, {2048, 1529}, u"reencode: resized"_s},
        {u"templateGaussianBlur"_s, 2048, 95, {2048, 1425}, u"reencode: blur card"_s},
        // Larger than the frame itself: never enlarged.
        {u"templateBottomNormal"_s, 8000, 100, {5760, 4358}, u"lossless"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QString(c.templateKey + u" long edge %1 quality %2"_s.arg(c.longEdge).arg(c.quality)).toStdString());
        const ImageDetailInfoRef photo = fixturePhoto(c.templateKey);
        service.setExportOptions({.longEdge = c.longEdge, .quality = c.quality});
        const FrameRenderJob job = service.prepareTemplateImage(*photo, true);
        EXPECT_EQ(QSize(job.geometry.frameWidth, job.geometry.frameHeight), c.frame);
        EXPECT_EQ(framePath(job), c.path);

        const QByteArray framed = renderFrame(job).toByteArray();
        EXPECT_EQ(imageSizeOf(framed), c.frame);
        if (c.path != u"lossless"_s) {
            // Quality read back: libjpeg's standard tables scaled for it.
            EXPECT_EQ(luminanceTableOf(framed), luminanceTableFor(c.quality));
        }
        if (c.longEdge == 0 || c.frame.width() == 5760)
            continue;
        // The same photo laid out natively at the exported photo's size: the
        // band, every text's place and size, and the logo agree within a pixel or two.
        // Laid out as a re-encoded frame, whose sizes are exact as the resized
        // one's are (a frame that keeps the photo's data puts it on its block grid).
        const ImageDetailInfoRef native = fixturePhoto(c.templateKey);
        native->basicEntity.width = job.geometry.photoWidth;
        native->basicEntity.height = job.geometry.photoHeight;
        service.setExportOptions({.reencode = true});
        const FrameRenderJob nativeJob = service.prepareTemplateImage(*native, false);
        EXPECT_EQ(nativeJob.geometry.frameWidth, job.geometry.frameWidth);
        EXPECT_EQ(nativeJob.geometry.frameHeight, job.geometry.frameHeight);
        EXPECT_EQ(nativeJob.geometry.barHeight, job.geometry.barHeight);
        const QMap<QString, LaidOutText> exported = textsOf(job.items);
        const QMap<QString, LaidOutText> natively = textsOf(WatermarkSnapshot::of(*native));
        ASSERT_FALSE(exported.isEmpty());
        EXPECT_EQ(exported.keys(), natively.keys());
        for (const QString &key : natively.keys()) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_NEAR(exported[key].fontSize, natively[key].fontSize, 1.0);
            EXPECT_NEAR(exported[key].position.x(), natively[key].position.x(), 2.0);
            EXPECT_NEAR(exported[key].position.y(), natively[key].position.y(), 2.0);
        }
        const WatermarkSnapshot nativeItems = WatermarkSnapshot::of(*native);
        ASSERT_EQ(job.items.logos.size(), nativeItems.logos.size());
        for (qsizetype i = 0; i < nativeItems.logos.size(); ++i) {
            EXPECT_NEAR(job.items.logos[i].position.x(), nativeItems.logos[i].position.x(), 2.0);
            EXPECT_NEAR(job.items.logos[i].position.y(), nativeItems.logos[i].position.y(), 2.0);
            EXPECT_EQ(decode(job.items.logos[i].bytes).height(), decode(nativeItems.logos[i].bytes).height());
        }
        // The photo's own records stay laid out for its full size.
        const QString model = photo->borderSettingInfo.cameraModel;
        const double recordedSize = textsOf(WatermarkSnapshot::of(*photo)).value(model).fontSize;
        EXPECT_NEAR(recordedSize * job.geometry.photoWidth / 5760, exported[model].fontSize, 1.0);
    }
    service.setExportOptions({});
}

// What the user did to the full-size frame is kept in proportion: a moved
// text stays at its place scaled, a restyled one keeps its style scaled.
TEST_F(ExportSizeTest, TheUsersPlacesAndStylesAreKeptInProportion)
{
    const ImageDetailInfoRef photo = fixturePhoto(u"templateBottomNormal"_s);
    service.prepareTemplateImage(*photo, false);
    QList<TextWatermarkRef> &texts = photo->templateSettingInfo.textWatermarkList;
    const TextWatermarkRef lens = getTextWatermarkListByKey(texts, u"lensModel"_s);
    const TextWatermarkRef model = getTextWatermarkListByKey(texts, u"cameraModel"_s);
    ASSERT_TRUE(lens && model);
    lens->position = QPointF(2880, 1000);
    lens->movedByUser = true;
    model->textStyle.fontSize = 200;
    model->textStyle.color = Qt::red;
    model->styledByUser = model->sizedByUser = true; // as a restyle through the service marks it

    service.setExportOptions({.longEdge = 2048});
    const FrameRenderJob job = service.prepareTemplateImage(*photo, true);
    const double scale = 2048.0 / 5760;
    const QMap<QString, LaidOutText> exported = textsOf(job.items);
    EXPECT_NEAR(exported[lens->text].position.x(), 2880 * scale, 0.01);
    EXPECT_NEAR(exported[lens->text].position.y(), 1000 * scale, 0.01);
    EXPECT_NEAR(exported[model->text].fontSize, 200 * scale, 0.01);
    for (const WatermarkSnapshot::Text &text : job.items.texts) {
        if (text.text == model->text) {
            EXPECT_EQ(text.style.color, QColor(Qt::red));
        }
    }
    EXPECT_EQ(lens->position, QPointF(2880, 1000)) << "the records keep the full size";
    EXPECT_EQ(model->textStyle.fontSize, 200);
    service.setExportOptions({});
}

TEST(ExportSizeGeometryTest, TheLongEdgeIsTheFramedFilesAndNeverEnlarged)
{
    const struct {
        int width, height;
        FrameTemplate frameTemplate;
        int longEdge;
        QSize photo;
    } cases[] = {
        {6000, 4000, FrameTemplate::bottom, 2048, {2048, 1365}},
        {4000, 6000, FrameTemplate::bottom, 2048, {1280, 1920}}, // the band makes the frame 2048 high
        {6000, 4000, FrameTemplate::around, 2048, {1970, 1313}},
        {6000, 4000, FrameTemplate::blur, 2048, {1766, 1177}},
        {6000, 4000, FrameTemplate::bottom, 6000, {6000, 4000}}, // already that size
        {6000, 4000, FrameTemplate::bottom, 9000, {6000, 4000}}, // never enlarged
        {6000, 4000, FrameTemplate::bottom, 0, {6000, 4000}},    // the original size
    };
    for (const auto &c : cases) {
        const QSize photo = photoSizeForLongEdge(c.width, c.height, c.frameTemplate, c.longEdge);
        EXPECT_EQ(photo, c.photo) << c.width << "x" << c.height << " at " << c.longEdge;
        const FrameGeometry g = computeFrameGeometry(photo.width(), photo.height(), c.frameTemplate);
        EXPECT_LE(std::max(g.frameWidth, g.frameHeight), std::max(c.longEdge, 6480));
        if (c.longEdge > 0 && c.longEdge < 6000) {
            EXPECT_GE(std::max(g.frameWidth, g.frameHeight), c.longEdge - 2) << "as large as fits";
        }
    }
}

// The layout's rounding made frames a pixel or two short of the chosen long
// edge (1429 x 2047 for a 3:4 portrait at 2048, 63 for 64 on the blur card).
TEST(ExportSizeGeometryTest, TheLongEdgeIsOffByOneOrTwoPixels)
{
    const QSize photos[] = {{3120, 4160}, {4160, 3120}, {2448, 3264}, {3000, 4000}, {4000, 3000}, {4032, 3024},
                            {6000, 4000}, {4000, 6000}, {1001, 1777}, {1777, 1001}, {2000, 2000}, {1536, 2048}};
    for (const QSize &photo : photos) {
        for (const FrameTemplate frameTemplate : {FrameTemplate::bottom, FrameTemplate::around, FrameTemplate::blur}) {
            for (const int longEdge : {64, 333, 998, 1000, 1080, 2047, 2048, 3000}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 template %3 at %4")
                                 .arg(photo.width())
                                 .arg(photo.height())
                                 .arg(int(frameTemplate))
                                 .arg(longEdge)
                                 .toStdString());
                const FrameGeometry g =
                    frameGeometryForLongEdge(photo.width(), photo.height(), frameTemplate, longEdge);
                const FrameGeometry full = computeFrameGeometry(photo.width(), photo.height(), frameTemplate);
                EXPECT_EQ(std::max(g.frameWidth, g.frameHeight),
                          std::min(longEdge, std::max(full.frameWidth, full.frameHeight)));
                EXPECT_LE(g.photoX + g.photoWidth, g.frameWidth);
                EXPECT_LE(g.photoY + g.photoHeight, g.frameHeight);
                EXPECT_EQ(g.bandTop + g.bandHeight, g.frameHeight)
                    << "the band reaches the frame's foot";
            }
        }
    }
}

} // namespace
