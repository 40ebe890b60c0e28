#pragma once
// An export's frame brought to the chosen options: the metadata, encoding and
// quality, and for a chosen long edge the frame laid out anew for the
// smaller photo, so its texts, logo and line are those of a photo natively
// that size rather than a shrunken full-size frame.

#include "model/image_detail_info.h"
#include "service/export_options.h"
#include "service/frame_render.h"

// job: the photo's export frame at full size, its items laid out in item's
// records. The records are not changed: a smaller frame is laid out on a
// copy of them, each item the user placed or styled kept in proportion.
FrameRenderJob exportJob(const ImageDetailInfo &item, FrameRenderJob job, const ExportOptions &options);
