#include "composite.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine_error.h"
#include "jpeg_metadata_markers.h"
#include "photo_metadata.h"

namespace pixwork {

using vips::VImage;

namespace {

vips::VOption *background(std::vector<double> colour) {
    return VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", colour);
}

// Where an image drawn with offsets (sx, sy) lands on the canvas: its top-left
// corner at (-sx, -sy), computed in 64 bits. An image that covers no canvas
// pixel is not drawn at all (libvips's embed refuses such a placement, and
// negating an offset of INT32_MIN overflows an int).
struct Placement {
    int x = 0, y = 0;
    bool coversCanvas = false;
};

Placement placement(std::int32_t sx, std::int32_t sy, const VImage &image, CanvasSize canvas) {
    std::int64_t x = -std::int64_t(sx), y = -std::int64_t(sy);
    bool covers = x < canvas.width && x + image.width() > 0 && y < canvas.height && y + image.height() > 0;
    if (!covers) return {};
    return {int(x), int(y), true};
}

// Gaps of fully transparent columns narrower than this are blended along
// with their neighbours: fewer, wider pieces cost less than many thin ones.
constexpr int kColumnGapBridged = 64;
constexpr std::size_t kMostColumnRanges = 16;

// The column ranges [first, last) of an 8-bit RGBA image held in memory in
// which some pixel is not fully transparent.
std::vector<std::pair<int, int>> visibleColumns(const VImage &rgbaInMemory) {
    const int width = rgbaInMemory.width(), height = rgbaInMemory.height();
    const auto *pixels = static_cast<const std::uint8_t *>(rgbaInMemory.data());
    std::vector<bool> shows(std::size_t(width), false);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = pixels + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            if (row[std::size_t(x) * 4 + 3] != 0) shows[std::size_t(x)] = true;
        }
    }
    std::vector<std::pair<int, int>> ranges;
    for (int x = 0; x < width; ++x) {
        if (!shows[std::size_t(x)]) continue;
        if (!ranges.empty() && x - ranges.back().second < kColumnGapBridged) {
            ranges.back().second = x + 1;
        } else {
            ranges.push_back({x, x + 1});
        }
    }
    // Each range is one more step in the canvas's pipeline: past a handful,
    // one range from the first to the last is cheaper.
    if (ranges.size() > kMostColumnRanges) return {{ranges.front().first, ranges.back().second}};
    return ranges;
}

// rgba drawn source-over the opaque base (placed by options' x and y), as
// opaque 8-bit RGB again.
VImage opaqueOver(const VImage &base, const VImage &rgba, vips::VOption *options) {
    return base.composite2(rgba, VIPS_BLEND_MODE_OVER, options)
        .extract_band(0, VImage::option()->set("n", 3))
        .cast(VIPS_FORMAT_UCHAR);
}

}  // namespace

// Over opaque white, source-over is flattening onto white.
VImage targetOnWhite(const VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas) {
    Placement at = placement(sx, sy, image, canvas);
    if (!at.coversCanvas) {
        VImage white = VImage::black(canvas.width, canvas.height, VImage::option()->set("bands", 3)) + 255;
        return white.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    // An opaque image (a JPEG photo) is its own flattening: its colour bands
    // are taken as they are.
    VImage colour = toColour8(image);
    VImage flat = colour.bands() == 3
                      ? colour
                      : toRgba8(colour)
                            .flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}))
                            .cast(VIPS_FORMAT_UCHAR);
    return flat.embed(at.x, at.y, canvas.width, canvas.height, background({255, 255, 255}));
}

VImage overlayOver(const VImage &canvasRgb, const VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas,
                   const std::optional<StreamedArea> &streamed) {
    Placement at = placement(sx, sy, image, canvas);
    if (!at.coversCanvas) return canvasRgb;
    VImage rgba = toRgba8(image);
    int left = std::max(0, at.x), top = std::max(0, at.y);
    int right = std::min(canvas.width, at.x + image.width()), bottom = std::min(canvas.height, at.y + image.height());
    bool coversStream = streamed && left < streamed->x + streamed->width && streamed->x < right &&
                        top < streamed->y + streamed->height && streamed->y < bottom;
    if (coversStream) {
        // The canvas is read once, as a whole, blended everywhere.
        return opaqueOver(canvasRgb, rgba, VImage::option()->set("x", at.x)->set("y", at.y));
    }
    // Only the columns of the covered rectangle where the image shows are
    // blended and put back; libvips hands the rest of the canvas on as it is.
    // A fully transparent pixel leaves the canvas as it was, so the result is
    // that of blending the whole rectangle.
    const int width = right - left, height = bottom - top;
    VImage over = rgba.extract_area(left - at.x, top - at.y, width, height).copy_memory();
    VImage result = canvasRgb;
    for (auto [first, last] : visibleColumns(over)) {
        VImage under = canvasRgb.extract_area(left + first, top, last - first, height);
        VImage blended = opaqueOver(under, over.extract_area(first, 0, last - first, height), VImage::option());
        result = result.insert(blended, left + first, top);
    }
    return result;
}

namespace {

vips::VOption *frameJpegOptions(int quality) {
    return VImage::option()
        ->set("Q", quality)
        ->set("interlace", false)
        ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
        ->set("strip", false);
}

// Removes the APP1 EXIF segments between the JPEG's start and its first
// frame header, in place: libvips writes a fresh EXIF block of its own into
// every JPEG it saves with metadata.
void removeExifSegments(EncodedBytes &jpeg) {
    std::uint8_t *bytes = jpeg.data;
    std::size_t length = std::size_t(jpeg.length), at = 2;
    while (at + 4 <= length && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            break;
        const std::size_t segment = 2 + (std::size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
        if (segment > length - at) break;
        const bool exif = marker == 0xE1 && segment >= 10 && std::memcmp(bytes + at + 4, "Exif\0\0", 6) == 0;
        if (!exif) {
            at += segment;
            continue;
        }
        std::memmove(bytes + at, bytes + at + segment, length - at - segment);
        length -= segment;
    }
    jpeg.length = std::int32_t(length);
}

// Puts an APP1 segment holding exif after the JPEG's start (and its JFIF
// marker, which must come first), in a new malloc()ed buffer.
void insertExifSegment(EncodedBytes &jpeg, const std::vector<std::uint8_t> &exif) {
    if (exif.empty() || exif.size() > 65533) return;
    std::size_t at = 2;
    if (std::size_t(jpeg.length) >= 8 && jpeg.data[2] == 0xFF && jpeg.data[3] == 0xE0)
        at += 2 + (std::size_t(jpeg.data[4]) << 8 | jpeg.data[5]);
    if (at > std::size_t(jpeg.length)) return;
    const std::size_t length = std::size_t(jpeg.length) + 4 + exif.size();
    if (length > std::size_t(INT32_MAX)) throw EngineError(FailureStep::Encode, "framed file too large");
    auto *bytes = static_cast<std::uint8_t *>(std::malloc(length));
    if (!bytes) throw std::bad_alloc();
    std::memcpy(bytes, jpeg.data, at);
    const std::uint8_t header[] = {0xFF, 0xE1, std::uint8_t((exif.size() + 2) >> 8),
                                   std::uint8_t((exif.size() + 2) & 0xFF)};
    std::memcpy(bytes + at, header, sizeof header);
    std::memcpy(bytes + at + sizeof header, exif.data(), exif.size());
    std::memcpy(bytes + at + sizeof header + exif.size(), jpeg.data + at, std::size_t(jpeg.length) - at);
    std::free(jpeg.data);
    jpeg = {bytes, std::int32_t(length)};
}

}  // namespace

EncodedBytes encodeComposite(const VImage &composite, const VImage &photo, ImageFormat format) {
    VImage rgb = withPhotoMetadata(composite, photo);
    if (format == ImageFormat::Png) {
        return saveToMemory(rgb, ImageFormat::Png, VImage::option()->set("strip", false), FailureStep::Encode);
    }
    return saveToMemory(rgb, ImageFormat::Jpeg, frameJpegOptions(100), FailureStep::Encode);
}

EncodedBytes encodeFramedPhoto(const VImage &composite, const VImage &carrier, int quality) {
    EncodedBytes jpeg = saveToMemory(withCarriedMetadata(composite, carrier), ImageFormat::Jpeg,
                                     frameJpegOptions(quality), FailureStep::Encode);
    // The framed file's EXIF is the photo's as the lossless frame writes it,
    // not the block libvips makes anew (with an EXIF IFD of its own making).
    removeExifSegments(jpeg);
    if (carrier.get_typeof(VIPS_META_EXIF_NAME) != 0) {
        try {
            std::size_t length = 0;
            const auto *block = static_cast<const std::uint8_t *>(carrier.get_blob(VIPS_META_EXIF_NAME, &length));
            insertExifSegment(jpeg, framedExif({block, block + length}, composite.width(), composite.height()));
        } catch (...) {
            std::free(jpeg.data);
            throw;
        }
    }
    return jpeg;
}

}  // namespace pixwork
