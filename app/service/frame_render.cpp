#include "service/frame_render.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

#include "extra/native.h"
#include "model/image_detail_info.h"
#include "utils/image_decoding.h"
#include "utils/image_utils.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a text's pixels may reach: its measured box, widened by its size for
// glyphs that overhang (italics, accents).
QRectF textBounds(const WatermarkSnapshot::Text &text)
{
    const QSizeF size = measureText(text.text, text.style);
    const double margin = text.style.fontSize.value_or(14);
    return QRectF(text.position, size).adjusted(-margin, -margin, margin, margin);
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    QImageWriter writer(&buffer, "png");
    // Mostly transparent rasters: the fastest deflate level costs little size.
    writer.setQuality(80);
    writer.write(image);
    return png;
}

// True when the file's EXIF orientation (if any) asks for no turn or flip and
// its pixels already have the upright size the photo was imported with.
bool isUpright(const QByteArray &encoded, const FrameGeometry &geometry)
{
    QBuffer buffer;
    buffer.setData(encoded);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return reader.canRead() && reader.transformation() == QImageIOHandler::TransformationNone &&
           reader.size() == QSize(geometry.photoWidth, geometry.photoHeight);
}

void throwIfEmpty(const ImageBytes &bytes, const char *step)
{
    if (bytes.size() == 0)
        throw FrameRenderError(std::string("the image engine could not ") + step);
}

} // namespace

WatermarkSnapshot WatermarkSnapshot::of(const ImageDetailInfo &item)
{
    const TemplateSettingInfo &settings = item.templateSettingInfo;
    WatermarkSnapshot snapshot;
    for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList)
        snapshot.logos.append({logo->imageBytes, logo->position});
    for (const LineInfoRef &line : settings.lineInfoList)
        snapshot.lines.append({line->imageBytes, line->position});
    for (const TextWatermarkRef &text : settings.textWatermarkList)
        snapshot.texts.append({text->text, text->textStyle, text->position});
    return snapshot;
}

WatermarkRaster _createWatermarkImage(const WatermarkSnapshot &items, int frameWidth, int frameHeight)
{
    QList<QPair<QImage, QPointF>> images;
    QRectF covered;
    for (const auto *list : {&items.logos, &items.lines}) {
        for (const WatermarkSnapshot::Image &image : *list) {
            QImage decoded = decodeImage(image.bytes, ImageFormat::png);
            if (decoded.isNull())
                continue;
            covered |= QRectF(image.position, decoded.size());
            images.append({decoded, image.position});
        }
    }
    for (const WatermarkSnapshot::Text &text : items.texts)
        covered |= textBounds(text);
    const QRect area = covered.toAlignedRect().intersected(QRect(0, 0, frameWidth, frameHeight));
    if (area.isEmpty())
        return {ImageUtils::createEmptyPng(1, 1), QPoint(0, 0)};

    QImage raster(area.size(), QImage::Format_ARGB32_Premultiplied);
    raster.setDotsPerMeterX(kPixelSurfaceDotsPerMeter);
    raster.setDotsPerMeterY(kPixelSurfaceDotsPerMeter);
    raster.fill(Qt::transparent);
    {
        QPainter painter(&raster);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.translate(-area.topLeft());
        for (const auto &[image, position] : images)
            painter.drawImage(position, image);
        for (const WatermarkSnapshot::Text &text : items.texts)
            paintText(painter, text.text, text.style, text.position);
    }
    return {encodePng(raster), area.topLeft()};
}

QByteArray renderFrame(const FrameRenderJob &job)
{
    if (job.expectedStamp && regularFileStamp(job.filePath) != job.expectedStamp)
        throw FrameRenderError("changed since import: import again");
    const FileContent file = ImageUtils::readPhoto(job.filePath);
    if (!file.ok())
        throw FrameRenderError(job.filePath.toStdString() + ": " + file.error.toStdString());
    if (job.expectedStamp && file.stamp != *job.expectedStamp)
        throw FrameRenderError("changed since import: import again");
    const QByteArray &original = file.bytes;
    // A photo that is upright already is framed from its own bytes: turning it
    // "upright" would only re-encode it at quality 80, a lossy generation and
    // most of the export's time, for the same pixels.
    ImageBytes photo = isUpright(original, job.geometry) ? ImageBytes::fromByteArray(original)
                                                         : ImageExTool::autoRotateImage(original);
    throwIfEmpty(photo, "decode the photo");

    const FrameGeometry &g = job.geometry;
    if (g.frameTemplate == FrameTemplate::blur) {
        const int w = g.photoWidth;
        photo = ImageExTool::applyBlurShadow(w / 60, w / 60, g.border, g.blurTop, g.border, g.blurBand, photo.view(),
                                            w / 20.0);
        throwIfEmpty(photo, "build the blurred card");
        // The card is the whole frame already; with nothing to draw on it,
        // compositing an empty layer would only encode it once more.
        if (!job.drawItems)
            return photo.toByteArray();
    }
    // The blur card already holds the photo at its place; the others are
    // shifted onto the frame.
    const QPoint photoOffset = g.frameTemplate == FrameTemplate::around ? QPoint(-g.photoX, -g.photoY) : QPoint();

    WatermarkRaster overlay;
    if (job.drawItems) {
        overlay = _createWatermarkImage(job.items, g.frameWidth, g.frameHeight);
    } else {
        const int width = g.frameTemplate == FrameTemplate::around ? g.frameWidth : g.photoWidth;
        overlay = {ImageUtils::createEmptyPng(std::max(1, g.barHeight), width), QPoint()};
    }
    const ImageBytes framed = ImageExTool::compositeImages(photo.view(), photoOffset.x(), photoOffset.y(), overlay.png,
                                                           g.frameHeight, g.frameWidth, overlay.position);
    throwIfEmpty(framed, "compose the frame");
    return framed.toByteArray();
}
