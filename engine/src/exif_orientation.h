#pragma once
// The photo's orientation, read in one place for every path of the engine.

#include <vips/vips8>

#include <cstddef>
#include <cstdint>

namespace pixwork {

// The Orientation tag of IFD0 in an EXIF block (with or without its "Exif\0\0"
// prefix), read as the common metadata tools read it: any numeric type, the
// first value when there are more. 1 when there is none, the block is
// damaged or the value is not 1 to 8. IFD1's orientation belongs to the
// thumbnail and never turns the photo.
int orientationOfExifBlock(const std::uint8_t *block, std::size_t length);

// The orientation of a loaded image from its EXIF block (see above).
int orientationOfExif(const vips::VImage &image);

// The image with its orientation field set from its EXIF block, so that
// every reader of the field, libvips's autorot among them, sees that one
// reading.
vips::VImage withExifOrientation(vips::VImage image);

}  // namespace pixwork
