#pragma once
// Laying a photo's frame out and taking the snapshot its rendering needs: the
// step between a photo's records (user-interface thread) and the pixel work
// (any thread). Shared by the preview, the export and the batch program.

#include "model/image_detail_info.h"
#include "service/frame_render.h"

// Lays the frame's texts, logo and line out on the photo's records for the
// frame g, by the text layout of the photo's template.
void layOutItems(ImageDetailInfo &photo, const FrameGeometry &g);

// Lays the photo's frame out (its item lists change) and takes the snapshot
// that rendering needs: the items are drawn for an export with texts and logo
// shown. Throws FrameRenderError when the photo could not be read or has no
// size.
// The frame is laid out for the export options: where they keep the photo's
// JPEG data, a plain frame places the photo on its block grid.
FrameRenderJob layOutFrame(ImageDetailInfo &photo, bool isExport, const ExportOptions &options);

// The key of the template the photo is framed with (none: the default's).
QString templateKeyOf(const ImageDetailInfo &photo);

// The template the photo is framed with, as the photo's tweaks change it.
FrameTemplateInfo frameTemplateOfPhoto(const ImageDetailInfo &photo);

// Gives the photo another photo's look: its template, the template's options
// and the panel's changes. The photo keeps its texts and custom texts; under
// a new template its standard texts, logo and line are laid out anew.
void giveLook(ImageDetailInfo &photo, const TemplateOptions &look);

// Gives the photo a template and its options afresh: its custom texts and
// laid-out items are dropped.
void giveTemplate(ImageDetailInfo &photo, const TemplateOptions &options);
