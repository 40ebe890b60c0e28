#pragma once
// The white band and white border frames of a JPEG photo that keep the
// photo's own DCT coefficients: only the frame's blocks are encoded, with the
// photo's quantization tables and sampling. A turned photo is turned upright
// in the DCT domain when its sides lie on its block grid.

#include <vips/vips8>

#include <cstdint>
#include <optional>
#include <string>

#include "pixwork.h"
#include "vips_image_io.h"

namespace pixwork {

enum class FramePath { Lossless, LosslessTurned, Reencode };

struct FramePlan {
    FramePath path = FramePath::Reencode;
    std::string reason;  // why the frame is re-encoded

    // "lossless", "lossless-turned" or "reencode: <reason>".
    std::string text() const;
};

// The path a frame of the photo would take, from the photo's header alone
// (a damaged body is found only when the coefficients are read).
// orientation is the photo's EXIF orientation.
FramePlan planLosslessFrame(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame, int orientation);

// The framed JPEG built from the photo's coefficients, or nothing with the
// reason in fallbackReason when the frame must be re-encoded instead (the
// plan says so, or libjpeg warned or failed while reading or writing).
// overlay (if any) is drawn over the frame's white at the frame's overlay
// position; carrier's metadata fields are written as the file's markers.
std::optional<EncodedBytes> renderLosslessFrame(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame,
                                                int orientation, const std::optional<vips::VImage> &overlay,
                                                const vips::VImage &carrier, std::string &fallbackReason);

}  // namespace pixwork
