/*
 * Turns a frame's geometry and its placed items into one request for the image engine, and returns
 * the framed photo's bytes or the path the engine would take to make them. Items are first copied
 * out of the records into a snapshot, then drawn into one transparent raster that covers just the
 * area they need. That raster travels with the request as an overlay, so the photo and its items
 * are combined in a single engine call. Rendering and planning build their request through the
 * same helper, which keeps the plan in line with the render. Failures leave both as a
 * FrameRenderError.
 */
#include "service/frame_render.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "extra/native.h"
#include "model/image_detail_info.h"
#include "utils/image_decoding.h"
#include "utils/image_encoding.h"
#include "utils/image_utils.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a text's pixels may reach: its measured box, widened by its size for
// glyphs that overhang (italics, accents).
QRectF textBounds(const WatermarkSnapshot::Text &text)
{
    const QSizeF size = measureText(text.text, text.style);
    // A style without a size gets a margin of 14. With that margin, a text at (100, 50) measuring
    // 80 x 20 claims the area from (86, 36) to (194, 84).
    const double margin = text.style.fontSize.value_or(14);
    return QRectF(text.position, size).adjusted(-margin, -margin, margin, margin);
}

// The engine's description of the frame: where the photo (or the blur card)
// sits, and the blur card's margins and effects.
FramedPhotoRequest frameRequest(const FrameGeometry &g)
{
    FramedPhotoRequest request;
    request.canvasWidth = g.frameWidth;
    request.canvasHeight = g.frameHeight;
    switch (g.frameTemplate) {
    case FrameTemplate::bottom:
        request.kind = FramedPhotoRequest::Kind::bottom;
        break;
    case FrameTemplate::around:
        request.kind = FramedPhotoRequest::Kind::around;
        request.photoPosition = QPoint(g.photoX, g.photoY);
        break;
    case FrameTemplate::blur:
        // The card is the whole frame, with the photo at (photoX, photoY).
        request.kind = FramedPhotoRequest::Kind::blur;
        request.left = g.photoX;
        request.top = g.photoY;
        // The right and bottom margins are what the photo leaves over: in a frame 1200 wide, a
        // photo 1000 wide at x = 80 gives a right margin of 120.
        request.right = g.frameWidth - g.photoX - g.photoWidth;
        request.bottom = g.frameHeight - g.photoY - g.photoHeight;
        request.shadowBlur = g.shadowBlur;
        request.cornerRadius = g.cornerRadius;
        request.backgroundBlur = g.backgroundBlur;
        break;
    }
    // A white background leaves canvasColour as the request was constructed; only another colour
    // is passed on.
    if (g.background != QColor(Qt::white))
        request.canvasColour = g.background;
    return request;
}

FramedPhotoRequest::Metadata bridgeMetadata(ExportMetadata metadata)
{
    // An enumerator added without a case here would fall through to the last return and keep all
    // metadata, location included.
    switch (metadata) {
    case ExportMetadata::all:
        break;
    case ExportMetadata::noLocation:
        return FramedPhotoRequest::Metadata::noLocation;
    case ExportMetadata::none:
        return FramedPhotoRequest::Metadata::none;
    }
    return FramedPhotoRequest::Metadata::all;
}

// The engine's request for the job, its overlay not yet drawn.
FramedPhotoRequest engineRequest(const FrameRenderJob &job)
{
    FramedPhotoRequest request = frameRequest(job.geometry);
    request.metadata = bridgeMetadata(job.metadata);
    request.reencode = job.reencode;
    request.quality = job.quality;
    // Without the resized flag photoSize stays unset, even though the geometry always carries a
    // photo size.
    if (job.resized)
        request.photoSize = QSize(job.geometry.photoWidth, job.geometry.photoHeight);
    return request;
}

} // namespace

// Each entry is dereferenced unchecked, so the three lists must hold no null references. Run this
// where the records may be read; the result no longer refers to them.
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

std::optional<QRect> shadeArea(const FrameGeometry &g)
{
    if (!g.textsOverPhoto)
        return std::nullopt;
    // The shade starts half a band height above the band, but never above the photo. For a photo
    // at y = 0, 1000 high, with a band of 100 at 880, it starts at 830 and is 170 high.
    const int top = std::max(g.photoY, g.bandTop - g.bandHeight / 2);
    return QRect(g.photoX, top, g.photoWidth, g.photoY + g.photoHeight - top);
}

void paintShade(QPainter &painter, const QRect &area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 150));
    painter.fillRect(area, gradient);
}

// Works in two passes: the first decodes the images and unites all bounds, the second draws into a
// raster of just that size. An item drawn in the second pass must also be counted in the first, or
// it may be cut off.
WatermarkPixels paintWatermarks(const WatermarkSnapshot &items, int frameWidth, int frameHeight,
                                std::optional<QRect> shade)
{
    QList<QPair<QImage, QPointF>> images;
    QRectF covered;
    for (const auto *list : {&items.logos, &items.lines}) {
        for (const WatermarkSnapshot::Image &image : *list) {
            QImage decoded = decodeImage(image.bytes, ImageFormat::png);
            // An image that does not decode is left out of both the area and the drawing; the
            // other items are still painted.
            if (decoded.isNull())
                continue;
            covered |= QRectF(image.position, decoded.size());
            images.append({decoded, image.position});
        }
    }
    for (const WatermarkSnapshot::Text &text : items.texts)
        covered |= textBounds(text);
    if (shade)
        covered |= QRectF(*shade);
    // Rounds outwards so that fractional positions lose no edge pixels: a span from 10.4 to 20.2
    // becomes 10 to 21. The clip then bounds the raster by the frame.
    const QRect area = covered.toAlignedRect().intersected(QRect(0, 0, frameWidth, frameHeight));
    if (area.isEmpty())
        return {};

    QImage raster(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage takes its resolution from the screen, and fonts sized in points scale with it;
    // a fixed value keeps the raster independent of the display.
    raster.setDotsPerMeterX(kPixelSurfaceDotsPerMeter);
    raster.setDotsPerMeterY(kPixelSurfaceDotsPerMeter);
    // QImage leaves new pixels uninitialised, so the raster must be cleared before anything is
    // blended onto it.
    raster.fill(Qt::transparent);
    {
        QPainter painter(&raster);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // From here on drawing uses frame coordinates: with the area at (480, 880), an item at
        // (500, 900) lands on raster pixel (20, 20).
        painter.translate(-area.topLeft());
        // The shade goes first so that it darkens the photo but not the logos, lines and texts
        // above it.
        if (shade)
            paintShade(painter, *shade);
        for (const auto &[image, position] : images)
            painter.drawImage(position, image);
        for (const WatermarkSnapshot::Text &text : items.texts)
            paintText(painter, text.text, text.style, text.position);
    }
    return {raster, area.topLeft()};
}

WatermarkRaster _createWatermarkImage(const WatermarkSnapshot &items, int frameWidth, int frameHeight)
{
    const WatermarkPixels pixels = paintWatermarks(items, frameWidth, frameHeight);
    if (pixels.raster.isNull())
        return {ImageUtils::createEmptyPng(1, 1), QPoint(0, 0)};
    return {encodePng(pixels.raster, PngCompression::fast), pixels.position};
}

namespace {

// A frame the engine would refuse is refused before its items are drawn: a
// long strip of a photo can ask for a band of gigabytes.
void checkFrameSize(const FrameRenderJob &job)
{
    const QString fault = ImageExTool::frameSizeFault(job.geometry.frameWidth, job.geometry.frameHeight);
    if (!fault.isEmpty())
        throw FrameRenderError("the frame cannot be made: " + fault.toStdString());
}

} // namespace

ImageBytes renderFrame(const FrameRenderJob &job)
{
    checkFrameSize(job);
    // This check spares reading a file that has already changed; the one after the read compares
    // the stamp that came with the bytes, catching a change in between. A job without an expected
    // stamp skips both.
    if (job.expectedStamp && regularFileStamp(job.filePath) != job.expectedStamp)
        throw FrameRenderError("changed since import: import again");
    const FileContent file = ImageUtils::readPhoto(job.filePath);
    if (!file.ok())
        throw FrameRenderError(file.error.toStdString());
    if (job.expectedStamp && file.stamp != *job.expectedStamp)
        throw FrameRenderError("changed since import: import again");
    // One decode of the original file and one encode of the frame, for every
    // orientation: the engine turns the photo upright on the way, so a turned
    // photo goes through no intermediate lossy encoding.
    FramedPhotoRequest request = engineRequest(job);
    const std::optional<QRect> shade = shadeArea(job.geometry);
    // The shade belongs to the geometry, so it is drawn even when the items are switched off; an
    // empty snapshot then stands in for them.
    if (job.drawItems || shade) {
        const WatermarkPixels overlay =
            paintWatermarks(job.drawItems ? job.items : WatermarkSnapshot{}, job.geometry.frameWidth,
                            job.geometry.frameHeight, shade);
        request.overlayPixels = overlay.raster;
        request.overlayPosition = overlay.position;
    }
    QString reason;
    const ImageBytes framed = ImageExTool::renderFramedPhoto(file.bytes, request, &reason);
    if (framed.isEmpty())
        throw FrameRenderError("the image engine could not frame the photo: " + reason.toStdString());
    return framed;
}

QString framePath(const FrameRenderJob &job)
{
    checkFrameSize(job);
    const FileContent file = ImageUtils::readPhotoAsStored(job.filePath);
    if (!file.ok())
        throw FrameRenderError(job.filePath.toStdString() + ": " + file.error.toStdString());
    // A HEIF photo has no JPEG data of its own to keep: it is decoded once and
    // framed as a quality-100 JPEG. Saying so needs no decoding.
    if (sniffImageFormat(file.bytes) == u"HEIF"_s)
        return u"reencode: a HEIF photo is decoded and encoded at quality %1"_s.arg(job.quality);
    if (job.geometry.textsOverPhoto)
        return u"reencode: texts over the photo"_s;
    // The overlay is not drawn for planning, so this request describes the frame and its encoding
    // options only.
    const FramedPhotoRequest request = engineRequest(job);
    QString reason;
    const QString path = ImageExTool::planFramedPhoto(file.bytes, request, &reason);
    if (path.isEmpty())
        throw FrameRenderError("the image engine could not plan the frame: " + reason.toStdString());
    return path;
}
