#pragma once
// The metadata document of a HEIF photo, read from its container.

#include <nlohmann/json.hpp>

#include <cstdint>

namespace pixwork {

// readMetadataDocument's document for a HEIF photo, without decoding it:
// "format" ".heif", the size of the photo turned upright as
// convertHeifToJpeg turns it, and its EXIF (Orientation "1" where it has one,
// as in the JPEG convertHeifToJpeg makes). Throws EngineError for a file that
// convertHeifToJpeg would refuse before decoding (see checkedHeifHeader).
nlohmann::json heifMetadataDocument(const std::uint8_t *data, std::int32_t size);

}  // namespace pixwork
