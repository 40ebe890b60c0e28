#include "service/frame_geometry.h"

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
