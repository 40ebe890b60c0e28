/*
 * Takes a photo's records to a render job: it checks the photo, computes its frame, places the
 * items in the records and copies them into the job. layOutFrame runs these steps, with
 * layOutItems choosing between the centred layout and the one with texts at the sides. giveLook
 * and giveTemplate change the records beforehand, so a layout has to follow them before their
 * effect shows in a job.
 */
#include "service/frame_job.h"

#include <algorithm>

#include "service/frame_geometry.h"
#include "service/frame_layout.h"

void layOutItems(ImageDetailInfo &photo, const FrameGeometry &g)
{
    const CammeraLogoRef logo = photo.borderSettingInfo.getSelectLogoItem();
    const TextLayoutSpec &texts = frameTemplateFor(templateKeyOf(photo)).spec.texts; // tweaks leave the texts alone
    if (texts.arrangement == TextArrangement::centred) {
        createImageWithTextForBlurBackgroud(texts, logo, g.frameWidth, g.bandTop, g.bandHeight, photo);
    } else {
        initTemplateTextAndLogo(photo, logo, texts, g.frameWidth, g.bandTop, g.bandHeight, photo.borderSettingInfo);
    }
}

FrameRenderJob layOutFrame(ImageDetailInfo &photo, bool isExport, const ExportOptions &options)
{
    if (!photo.loadError.isEmpty())
        throw FrameRenderError(photo.loadError.toStdString());
    const PhotoBasicEntity &entity = photo.basicEntity;
    if (!entity.width || !entity.height || *entity.width <= 0 || *entity.height <= 0)
        throw FrameRenderError("the photo has no readable size, so it cannot be framed");
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    const FrameTemplateInfo frameTemplate = frameTemplateOfPhoto(photo);
    // An empty block size asks for exact placement, with no block grid to keep to.
    FrameGeometry g = frameTemplate.geometry(*entity.width, *entity.height,
                                             options.keepsPhotoData() ? entity.jpegBlock : QSize());
    // A frame the export makes smaller is re-encoded: laid out with its exact sizes.
    if (options.longEdge > 0 && std::max(g.frameWidth, g.frameHeight) > options.longEdge)
        g = frameTemplate.geometry(*entity.width, *entity.height);
    // The layout has to precede the snapshot below, which would otherwise hold the items' earlier
    // places. It runs for a preview too, whose job carries no items but whose records still need
    // them placed.
    layOutItems(photo, g);
    FrameRenderJob job;
    job.filePath = photo.file;
    job.expectedStamp = photo.importedStamp;
    job.turn = photo.uprightTurn;
    job.geometry = g;
    job.drawItems = isExport && settings.showTemplateTextAndLogo;
    if (job.drawItems)
        job.items = WatermarkSnapshot::of(photo);
    return job;
}

QString templateKeyOf(const ImageDetailInfo &photo)
{
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    return settings.selectTemplateOption ? settings.selectTemplateOption->value : QString();
}

FrameTemplateInfo frameTemplateOfPhoto(const ImageDetailInfo &photo)
{
    // The tweaks go into a copy, so the template itself stays the same for other photos.
    FrameTemplateInfo framed = frameTemplateFor(templateKeyOf(photo));
    framed.spec = tweakedSpec(framed.spec, photo.templateSettingInfo.tweaks);
    return framed;
}

void giveLook(ImageDetailInfo &photo, const TemplateOptions &look)
{
    TemplateSettingInfo &settings = photo.templateSettingInfo;
    // Compared before setOptions replaces the selection; afterwards the keys would no longer tell
    // a change of template.
    const bool newTemplate = settings.selectValue() != look.templateKey;
    settings.setOptions(look);
    if (!newTemplate)
        return;
    QStringList customKeys;
    for (const CustomTextRef &custom : photo.borderSettingInfo.customTextList)
        customKeys.append(custom->key());
    // The layout gives an existing item new text but not a new style, so standard texts must go to
    // be made in the new template's styles. Custom texts are kept with their places and styles.
    settings.textWatermarkList.removeIf(
        [&](const TextWatermarkRef &text) { return !customKeys.contains(text->key); });
    settings.logoPaintInfoList = {};
    settings.lineInfoList = {};
}

void giveTemplate(ImageDetailInfo &photo, const TemplateOptions &options)
{
    photo.borderSettingInfo.customTextList = {};
    // The reset comes before the options, so it cannot undo them.
    photo.templateSettingInfo.reset();
    photo.templateSettingInfo.setOptions(options);
}
