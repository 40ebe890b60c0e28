#pragma once
// HEIF files made inside the tests: grids of one coded tile, built box by
// box around the tile of a small HEIC that libheif wrote.

#include <cstdint>
#include <vector>

#include "test_images.h"

namespace heif_files {

using testing_support::Bytes;

// A grid of rows x columns references to one 64 x 64 tile, declaring an
// output of width x height pixels. depth > 1 nests grids: each grid level is
// a 1 x 1 grid of the one below it, down to the tile grid.
Bytes tiledGrid(int rows, int columns, int width, int height, int depth = 1);

}  // namespace heif_files
