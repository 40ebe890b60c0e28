#include "service/frame_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/template_setting_info.h"

FrameTemplate frameTemplateOf(const QString &templateKey)
{
    return frameTemplateFor(templateKey).geometry(1, 1).frameTemplate;
}

FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, const QString &templateKey)
{
    return frameTemplateFor(templateKey).geometry(photoWidth, photoHeight);
}

FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, FrameTemplate frameTemplate)
{
    for (const FrameTemplateInfo &info : frameTemplates()) {
        const FrameGeometry g = info.geometry(photoWidth, photoHeight);
        if (g.frameTemplate == frameTemplate)
            return g;
    }
    return frameTemplates().first().geometry(photoWidth, photoHeight);
}

QSize photoSizeForLongEdge(int photoWidth, int photoHeight, FrameTemplate frameTemplate, int longEdge)
{
    const auto frameLongEdge = [frameTemplate](QSize photo) {
        const FrameGeometry g = computeFrameGeometry(photo.width(), photo.height(), frameTemplate);
        return std::max(g.frameWidth, g.frameHeight);
    };
    const QSize own(photoWidth, photoHeight);
    const int fullLongEdge = frameLongEdge(own);
    if (longEdge <= 0 || photoWidth <= 0 || photoHeight <= 0 || fullLongEdge <= longEdge)
        return own;
    // The photo's long side L and its short side in proportion; the frame's
    // long edge grows with L, so the largest L that fits is found by stepping
    // from the proportional estimate.
    const bool wide = photoWidth >= photoHeight;
    const int ownLong = std::max(photoWidth, photoHeight), ownShort = std::min(photoWidth, photoHeight);
    const auto photoOfLongSide = [&](int longSide) {
        const int shortSide = std::max(1, int(std::lround(double(ownShort) * longSide / ownLong)));
        return wide ? QSize(longSide, shortSide) : QSize(shortSide, longSide);
    };
    int longSide = std::clamp(int(double(longEdge) * ownLong / fullLongEdge), 1, ownLong);
    while (longSide < ownLong && frameLongEdge(photoOfLongSide(longSide + 1)) <= longEdge)
        ++longSide;
    while (longSide > 1 && frameLongEdge(photoOfLongSide(longSide)) > longEdge)
        --longSide;
    return photoOfLongSide(longSide);
}

FrameGeometry frameGeometryForLongEdge(int photoWidth, int photoHeight, FrameTemplate frameTemplate, int longEdge)
{
    const QSize photo = photoSizeForLongEdge(photoWidth, photoHeight, frameTemplate, longEdge);
    FrameGeometry g = computeFrameGeometry(photo.width(), photo.height(), frameTemplate);
    const int shortBy = longEdge - std::max(g.frameWidth, g.frameHeight);
    if (photo == QSize(photoWidth, photoHeight) || shortBy <= 0)
        return g;
    if (g.frameHeight >= g.frameWidth) {
        g.frameHeight += shortBy;
        (g.frameTemplate == FrameTemplate::blur ? g.blurBand : g.barHeight) += shortBy;
    } else {
        g.frameWidth += shortBy;
    }
    return g;
}
