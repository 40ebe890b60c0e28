#pragma once
// The marker segments of a JPEG file in their order, the scans' entropy-coded
// data stepped over, and the quantization tables its scans actually use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pixwork {

struct JpegSegment {
    std::uint8_t code = 0;  // the marker's second byte (0xDB for DQT)
    const std::uint8_t *payload = nullptr;
    std::size_t length = 0;  // of the payload, without the length field
};

// Calls visit for each segment with a length field, from the first after SOI
// to the end of the image, until visit answers false; stray bytes between
// segments are stepped over as libjpeg steps over them. Stops early, without
// a word, at a segment that runs past the data: the decoder reports that.
void forEachJpegSegment(const std::uint8_t *data, std::size_t size, const std::function<bool(const JpegSegment &)> &visit);

// Whether the photo's ICC profile chunks (APP2 "ICC_PROFILE") put together
// a profile, as libjpeg judges them: every chunk numbered 1 to the same
// count, each number once, and the whole a profile of the size its header
// states; and as libvips reads them: at most 100 chunks, none empty. True
// for a photo without a profile.
bool iccProfileReassembles(const std::uint8_t *data, std::size_t size);

using QuantizationSteps = std::array<std::uint16_t, 64>;  // in zig-zag order, as DQT holds them

// For each component of the frame (in its order), the quantization table it
// is decoded with: the table its slot held when the component's first scan
// began, as libjpeg latches it. Nothing for a component no scan holds or
// whose table was never defined (the decoder refuses such a file).
std::vector<std::optional<QuantizationSteps>> quantizationTablesInUse(const std::uint8_t *data, std::size_t size);

}  // namespace pixwork
