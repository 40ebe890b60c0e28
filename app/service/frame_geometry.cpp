#include "service/frame_geometry.h"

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
