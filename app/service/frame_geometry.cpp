/*
 * Turns a photo size and a template into the frame's measurements, by way of the template's own
 * geometry function. For a limited long edge, it first searches for the photo size whose frame
 * fits, lays that frame out, then adds the few pixels still lacking. Nothing here keeps state or
 * touches a photo's records, so the results depend on the arguments and the templates alone.
 */
#include "service/frame_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/template_setting_info.h"

FrameTemplate frameTemplateOf(const QString &templateKey)
{
    // The size is only a probe: of the geometry made for it, just the template kind is read.
    return frameTemplateFor(templateKey).geometry(1000, 1000).frameTemplate;
}

FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, const QString &templateKey)
{
    return frameTemplateFor(templateKey).geometry(photoWidth, photoHeight);
}

QSize photoSizeForLongEdge(int photoWidth, int photoHeight, const FrameTemplateInfo &frameTemplate, int longEdge)
{
    const auto frameLongEdge = [&frameTemplate](QSize photo) {
        const FrameGeometry g = frameTemplate.geometry(photo.width(), photo.height());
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
    // A photo of 4000 x 6000 whose frame is 6600 high, limited to 2200, starts at 2200 * 6000 /
    // 6600 = 2000. Rounding in the layout can put this off either way, hence one loop up and one
    // down; a side of 1 is kept even if its frame is still too long.
    int longSide = std::clamp(int(double(longEdge) * ownLong / fullLongEdge), 1, ownLong);
    while (longSide < ownLong && frameLongEdge(photoOfLongSide(longSide + 1)) <= longEdge)
        ++longSide;
    while (longSide > 1 && frameLongEdge(photoOfLongSide(longSide)) > longEdge)
        --longSide;
    return photoOfLongSide(longSide);
}

FrameGeometry frameGeometryForLongEdge(int photoWidth, int photoHeight, const FrameTemplateInfo &frameTemplate,
                                       int longEdge)
{
    const QSize photo = photoSizeForLongEdge(photoWidth, photoHeight, frameTemplate, longEdge);
    FrameGeometry g = frameTemplate.geometry(photo.width(), photo.height());
    const int shortBy = longEdge - std::max(g.frameWidth, g.frameHeight);
    // An unchanged photo keeps its frame as it is, even one shorter than longEdge.
    if (photo == QSize(photoWidth, photoHeight) || shortBy <= 0)
        return g;
    if (g.frameHeight >= g.frameWidth) {
        // The pixels go below everything: a band there grows with them.
        g.frameHeight += shortBy;
        g.blurBand += shortBy;
        // frameHeight has already grown, so this holds just when the band reached the old bottom
        // edge.
        if (g.bandTop + g.bandHeight + shortBy == g.frameHeight)
            g.bandHeight += shortBy;
    } else {
        g.frameWidth += shortBy;
    }
    return g;
}
