#pragma once
// The three templates the application has always had, called the way their
// tests were written: by their composition, and their two text layouts with
// the band's lower edge and height. Each goes through the template's file.

#include "model/frame_templates.h"
#include "service/frame_geometry.h"
#include "service/frame_job.h"
#include "service/frame_layout.h"

namespace classic_templates {

inline const FrameTemplateInfo &templateOf(FrameTemplate composition)
{
    switch (composition) {
    case FrameTemplate::around:
        return frameTemplateFor(FrameTemplateKey::aroundBoder);
    case FrameTemplate::blur:
        return frameTemplateFor(FrameTemplateKey::gaussianBlur);
    case FrameTemplate::bottom:
        break;
    }
    return frameTemplateFor(FrameTemplateKey::bottomNormal);
}

} // namespace classic_templates

inline FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, FrameTemplate composition)
{
    return classic_templates::templateOf(composition).geometry(photoWidth, photoHeight);
}

inline QSize photoSizeForLongEdge(int photoWidth, int photoHeight, FrameTemplate composition, int longEdge)
{
    return photoSizeForLongEdge(photoWidth, photoHeight, classic_templates::templateOf(composition), longEdge);
}

inline FrameGeometry frameGeometryForLongEdge(int photoWidth, int photoHeight, FrameTemplate composition,
                                              int longEdge)
{
    return frameGeometryForLongEdge(photoWidth, photoHeight, classic_templates::templateOf(composition), longEdge);
}

// The band layout of the photo's template, for a band of height d ending at
// bandBottom; nothing when the photo's template sets its texts otherwise.
inline void initTemplateTextAndLogo(ImageDetailInfo &item, const CammeraLogoRef &logo, int frameWidth,
                                    int bandBottom, int barHeight, BorderSettingInfo &border)
{
    const FrameTemplateInfo *chosen = findFrameTemplate(templateKeyOf(item));
    if (!chosen || chosen->spec.texts.arrangement != TextArrangement::sides)
        return;
    initTemplateTextAndLogo(item, logo, chosen->spec.texts, frameWidth, bandBottom - barHeight, barHeight, border);
}

// The blur card's layout for a band of height b at the bottom of a frame CH high.
inline void createImageWithTextForBlurBackgroud(int frameWidth, int band, int frameHeight, ImageDetailInfo &item)
{
    createImageWithTextForBlurBackgroud(frameTemplateFor(FrameTemplateKey::gaussianBlur).spec.texts,
                                        item.borderSettingInfo.getSelectLogoItem(), frameWidth, frameHeight - band,
                                        band, item);
}
