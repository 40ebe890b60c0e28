#pragma once
// The small copy of a photo shown in the photo list.

#include <optional>

#include "extra/image_bytes.h"

struct ImageThumbnail {
    // The encoded thumbnail; none until the import has made it.
    std::optional<ImageBytes> imageBytes;
};
