#pragma once
// Carries a photo's colour profile and camera metadata over to an image made
// from its pixels, so that exports keep the photo's colours and EXIF.

#include <vips/vips8>

namespace pixwork {

// A copy of pixels with the ICC profile, EXIF, XMP and IPTC blocks of source.
// The orientation becomes 1: the pixels are upright. The EXIF pixel
// dimensions follow the new image when it is saved.
vips::VImage withPhotoMetadata(const vips::VImage &pixels, const vips::VImage &source);

}  // namespace pixwork
