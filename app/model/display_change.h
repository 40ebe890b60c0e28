#pragma once
// Gives a photo already imported the focal length and date forms the
// photographer chose since.

#include "model/image_detail_info.h"
#include "model/photo_reading.h"

// Makes the photo's focal length and shooting date texts (its show-info
// items and frame settings) in the forms of display, and keeps display for
// Revert. A text the user typed is kept: only a text that is still the one
// the old forms made is replaced. True when a text changed; the caller lays
// the photo's items out again. A photo not read yet only keeps display.
bool applyMetadataDisplay(ImageDetailInfo &photo, const MetadataDisplay &display);
