#pragma once
// What a framed file carries of its photo's metadata: colour profile, EXIF,
// XMP and IPTC as the frame's metadata choice allows, with orientation 1 and
// a thumbnail of the framed picture.

#include <vips/vips8>

#include <optional>

#include "pixwork.h"

namespace pixwork {

// A copy of pixels with the ICC profile, EXIF, XMP and IPTC blocks of source.
// The orientation becomes 1: the pixels are upright. The EXIF pixel
// dimensions follow the new image when it is saved.
vips::VImage withPhotoMetadata(const vips::VImage &pixels, const vips::VImage &source);

// The metadata of the framed file, on a one-pixel carrier image.
//
// photo is the photo as loaded, before it is turned upright: its fields
// (VIPS_META_ICC_NAME, VIPS_META_EXIF_NAME with "jpeg-thumbnail-data",
// VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ORIENTATION) are read,
// never its pixels. frame gives the metadata choice and the geometry (the
// canvas, where the photo or card and the overlay land); overlay is the
// overlay image drawn over the frame, if any (it is read again, so it must
// allow that: an image in memory or loaded with random access).
//
// The carrier holds exactly the fields the framed file carries, and nothing
// else of the photo:
// - "icc-profile-data": the photo's profile, whatever the choice;
// - "exif-data": PIXWORK_METADATA_ALL and NO_LOCATION: the photo's EXIF
//   with Orientation 1, PixelX/YDimension and ImageWidth/Length of the canvas
//   (where the photo states them), the GPS IFD removed for NO_LOCATION, and the IFD1
//   thumbnail replaced by a thumbnail of the framed picture (none when the
//   photo had none), every other byte where the photo had it. Absent for
//   NONE and for EXIF whose TIFF structure cannot be read;
// - "jpeg-thumbnail-data": that new thumbnail (a JPEG), when there is one;
// - "xmp-data": the photo's XMP with orientation 1 and the canvas size where
//   it states them, without location for NO_LOCATION, and marked as framed
//   (see editedXmp); a packet that holds the mark alone when the photo has
//   none; absent for NONE;
// - "iptc-data": ALL as the photo has it; NO_LOCATION its IPTC alone,
//   without the location datasets; absent for NONE;
// - VIPS_META_ORIENTATION: 1.
// Throws EngineError for a metadata choice outside PIXWORK_METADATA_*.
vips::VImage framedFileMetadata(const vips::VImage &photo, const PixworkFrame &frame,
                                const std::optional<vips::VImage> &overlay);

}  // namespace pixwork
