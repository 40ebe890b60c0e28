#include "service/frame_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/template_setting_info.h"

FrameTemplate frameTemplateOf(const QString &templateKey)
{
    if (templateKey == TemplateSettingInfo::kTemplateAroundBoder)
        return FrameTemplate::around;
    if (templateKey == TemplateSettingInfo::kTemplateGaussianBlur)
        return FrameTemplate::blur;
    return FrameTemplate::bottom;
}

FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, FrameTemplate frameTemplate)
{
    FrameGeometry g;
    g.frameTemplate = frameTemplate;
    g.photoWidth = photoWidth;
    g.photoHeight = photoHeight;
    // Whole pixels throughout: factors are applied to the width and cut.
    const auto trunc = [](double value) { return int(value); };
    g.barHeight = photoWidth > photoHeight ? trunc(photoWidth * 0.09) : trunc(photoWidth * 0.1);
    switch (frameTemplate) {
    case FrameTemplate::around:
        g.border = trunc(photoWidth * 0.02);
        g.frameWidth = photoWidth + 2 * g.border;
        g.frameHeight = photoHeight + g.border + g.barHeight;
        g.photoX = g.photoY = g.border;
        break;
    case FrameTemplate::blur:
        g.border = trunc(photoWidth * 0.08);
        g.blurTop = g.barHeight / 2;
        g.blurBand = g.barHeight + trunc(photoHeight * 0.01);
        g.frameWidth = photoWidth + 2 * g.border;
        g.frameHeight = photoHeight + g.blurTop + g.blurBand;
        g.photoX = g.border;
        g.photoY = g.blurTop;
        break;
    case FrameTemplate::bottom:
        g.frameWidth = photoWidth;
        g.frameHeight = photoHeight + g.barHeight;
        break;
    }
    return g;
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
