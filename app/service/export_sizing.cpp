#include "service/export_sizing.h"

#include <memory>

#include "service/frame_job.h"
#include "service/frame_layout.h"
#include "utils/image_decoding.h"
#include "utils/image_encoding.h"

namespace {

// An item's PNG at scale; empty bytes stay empty.
QByteArray scaledPng(const QByteArray &png, double scale)
{
    const QImage image = decodeImage(png, ImageFormat::png);
    if (image.isNull())
        return png;
    const QSize size = (QSizeF(image.size()) * scale).toSize().expandedTo(QSize(1, 1));
    return encodePng(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), PngCompression::fast);
}

// Where the layout last put the item, in the scaled frame: an item the
// layout placed is placed anew, one placed by hand stays where it is, scaled.
void scaleLaidOutPlace(DrawComponent &item, double scale)
{
    if (item.laidOutAt)
        *item.laidOutAt *= scale;
}

// A copy of a text item with its place and sizes multiplied by scale.
TextWatermarkRef scaledText(const TextWatermark &text, double scale)
{
    auto copy = std::make_shared<TextWatermark>(text);
    copy->position *= scale;
    scaleLaidOutPlace(*copy, scale);
    copy->standardFontSize *= scale;
    if (copy->textStyle.fontSize)
        *copy->textStyle.fontSize *= scale;
    copy->textStyle.letterSpacing *= scale;
    return copy;
}

// The frame items of a copy of the records, each a copy of its own, their
// places and sizes multiplied by scale. The layout then makes the logo and
// line anew for the smaller band; those it keeps are resampled here. Texts
// the user has not moved are taken out, to be placed by the layout as on a
// photo natively that size (their measured widths are not those of the full
// size scaled); they are returned, scaled, for their styles.
QList<TextWatermarkRef> scaleItems(TemplateSettingInfo &settings, double scale)
{
    QList<TextWatermarkRef> kept, unmoved;
    for (const TextWatermarkRef &text : std::as_const(settings.textWatermarkList))
        (text->movedByUser ? kept : unmoved).append(scaledText(*text, scale));
    settings.textWatermarkList = kept;
    for (LogoPaintInfoRef &logo : settings.logoPaintInfoList) {
        logo = std::make_shared<LogoPaintInfo>(*logo);
        logo->position *= scale;
        scaleLaidOutPlace(*logo, scale);
        logo->imageBytes = scaledPng(logo->imageBytes, scale);
        logo->width *= scale;
        logo->height *= scale;
        logo->standardHeight *= scale;
    }
    for (LineInfoRef &line : settings.lineInfoList) {
        line = std::make_shared<LineInfo>(*line);
        line->position *= scale;
        scaleLaidOutPlace(*line, scale);
        line->imageBytes = scaledPng(line->imageBytes, scale);
        line->width *= scale;
        line->height *= scale;
    }
    return unmoved;
}

// The texts the layout placed anew take the user's styles back (scaled);
// one the layout did not make again stays where it was, scaled.
void restoreStyles(TemplateSettingInfo &settings, const QList<TextWatermarkRef> &unmoved)
{
    for (const TextWatermarkRef &styled : unmoved) {
        const TextWatermarkRef placed = getTextWatermarkListByKey(settings.textWatermarkList, styled->key);
        if (!placed) {
            settings.textWatermarkList.append(styled);
            continue;
        }
        placed->textStyle = styled->textStyle;
        placed->standardFontSize = styled->standardFontSize;
        placed->scale = styled->scale;
        placed->textDirection = styled->textDirection;
        placed->text = styled->text;
    }
}

// The photo's items laid out for the frame g, from a copy of its records
// whose items are laid out for the frame full.
WatermarkSnapshot itemsForFrame(const ImageDetailInfo &item, const FrameGeometry &full, const FrameGeometry &g)
{
    ImageDetailInfo copy = item;
    const QList<TextWatermarkRef> unmoved =
        scaleItems(copy.templateSettingInfo, double(g.photoWidth) / full.photoWidth);
    layOutItems(copy, g);
    restoreStyles(copy.templateSettingInfo, unmoved);
    return WatermarkSnapshot::of(copy);
}

} // namespace

FrameRenderJob exportJob(const ImageDetailInfo &item, FrameRenderJob job, const ExportOptions &options)
{
    job.metadata = options.metadata;
    job.reencode = options.reencode;
    job.quality = options.quality;
    const FrameGeometry full = job.geometry;
    const FrameGeometry sized =
        frameGeometryForLongEdge(full.photoWidth, full.photoHeight, frameTemplateOfPhoto(item), options.longEdge);
    if (sized.photoWidth == full.photoWidth && sized.photoHeight == full.photoHeight)
        return job;
    job.geometry = sized;
    job.resized = true;
    if (job.drawItems)
        job.items = itemsForFrame(item, full, job.geometry);
    return job;
}
