#pragma once
// What a photo says about how it was shot beyond the EXIF tags the metadata
// document lists: the lens named in maker notes or XMP, the date with its
// time zone and fraction of a second wherever the camera wrote it, and the
// image size the camera recorded when it took the picture.

#include <nlohmann/json.hpp>

#include "metadata_blocks.h"

namespace pixwork {

// The details, a JSON object whose members are present only when found:
// - "lens": the lens name from the maker notes (the camera's own text, else
//   the lens tables' name for its id), else from XMP;
// - "shotAt": {"dateTime": "YYYY:MM:DD HH:MM:SS", "subSeconds": digits,
//   "offset": "+HH:MM", "source": "exif" | "xmp" | "flir"}: the first of
//   EXIF's DateTimeOriginal (with OffsetTimeOriginal and
//   SubSecTimeOriginal), XMP's date of creation and the thermal record;
//   the local time of the photo, never converted;
// - "imageWidthAsShot", "imageHeightAsShot": the picture's size as the
//   maker notes record it at the shot (a later copy may be smaller);
// - "serialNumber": the body's serial number as the maker notes keep it.
// Never throws for any content of the blocks.
nlohmann::json cameraDetails(const PhotoMetadataBlocks &blocks);

}  // namespace pixwork
