#pragma once
// An EXIF block as a maker-notes reader needs it to read the maker note.

#include <optional>

#include "tiff_structure.h"

namespace pixwork {

// The block with its maker note where its offsets are valid and in its own
// byte order. A maker-notes reader reads a maker note in the block's byte
// order and at the offsets it finds, but a program that rewrites the EXIF
// may write it in the other order than the camera (copying the maker note
// as it was) or move the note away from where its offsets count from (a
// Canon maker note's footer records that place). The view puts the maker
// note there, and adds after everything a new first IFD, in the maker
// note's order, with the camera's maker and model and a pointer to a new
// EXIF IFD that holds the maker note alone; every other byte stays where it
// was. nullopt when the block's maker note needs no view, or there is none
// to read.
std::optional<ByteBlock> makerNoteView(const ByteBlock &tiff);

}  // namespace pixwork
