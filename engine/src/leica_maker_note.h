#pragma once
// The lens a Leica maker note of the kind libexiv2 0.27 does not read names
// ("LEICA\0" and a type byte: the T, the X and later bodies).

#include <optional>
#include <string>

#include "tiff_structure.h"

namespace pixwork {

// The lens text (tag 0x0303) of such a maker note, its offsets counted from
// the note's start; nullopt for any other maker note or an entry that does
// not lie inside it.
std::optional<std::string> leicaMakerNoteLens(const ByteBlock &tiff);

}  // namespace pixwork
