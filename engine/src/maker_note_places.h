#pragma once
// The places some cameras write into their maker notes (a home town, a
// destination, a city and landmark chosen on the camera), removed in place.

#include "tiff_structure.h"

namespace pixwork {

// Removes the entries that name a place from the maker note of exifIfd (the
// camera's Make read from ifd0), for the maker note layouts that hold them:
// Nikon's location record, Panasonic's country, state, city and landmark,
// Casio's home town, Pentax's home town and destination (city and city
// code), Samsung's location names. The maker note keeps its size and every
// other entry's offset; an unknown or damaged maker note is left as it is.
void removeMakerNotePlaces(TiffStructure &tiff, const TiffIfd &exifIfd, const TiffIfd &ifd0);

}  // namespace pixwork
