#include "composite.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <jpeglib.h>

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

VImage targetOnWhite(const VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas) {
    return targetOnColour(image, sx, sy, canvas, {255, 255, 255});
}

// Over an opaque colour, source-over is flattening onto that colour.
VImage targetOnColour(const VImage &image, std::int32_t sx, std::int32_t sy, CanvasSize canvas,
                      const std::vector<double> &rgb) {
    Placement at = placement(sx, sy, image, canvas);
    if (!at.coversCanvas) {
        VImage plain = VImage::black(canvas.width, canvas.height, VImage::option()->set("bands", 3)) + rgb;
        return plain.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    // An opaque image (a JPEG photo) is its own flattening: its colour bands
    // are taken as they are.
    VImage colour = toColour8(image);
    VImage flat = colour.bands() == 3
                      ? colour
                      : toRgba8(colour)
                            .flatten(VImage::option()->set("background", rgb))
                            .cast(VIPS_FORMAT_UCHAR);
    return flat.embed(at.x, at.y, canvas.width, canvas.height, background(rgb));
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

vips::VOption *frameJpegOptions(int quality, bool strip) {
    return VImage::option()
        ->set("Q", quality)
        ->set("interlace", false)
        ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
        ->set("strip", strip);
}

std::size_t jfifSegmentLength(const EncodedBytes &jpeg) {
    return startsWithJfif(jpeg.data, std::size_t(jpeg.length)) ? 2 + (std::size_t(jpeg.data[4]) << 8 | jpeg.data[5])
                                                               : 0;
}

void removeJfifSegment(EncodedBytes &jpeg) {
    const std::size_t segment = jfifSegmentLength(jpeg);
    if (segment == 0 || 2 + segment > std::size_t(jpeg.length)) return;
    std::memmove(jpeg.data + 2, jpeg.data + 2 + segment, std::size_t(jpeg.length) - 2 - segment);
    jpeg.length -= std::int32_t(segment);
}

// Puts the markers right after the JPEG's start, in a new malloc()ed buffer.
void insertMarkers(EncodedBytes &jpeg, const std::vector<JpegMarker> &markers) {
    std::vector<std::uint8_t> segments;
    for (const JpegMarker &marker : markers) {
        if (marker.payload.size() > 65533) continue;
        const std::size_t length = marker.payload.size() + 2;
        segments.insert(segments.end(), {0xFF, std::uint8_t(marker.code), std::uint8_t(length >> 8),
                                         std::uint8_t(length & 0xFF)});
        segments.insert(segments.end(), marker.payload.begin(), marker.payload.end());
    }
    const std::size_t at = 2;
    if (segments.empty() || at > std::size_t(jpeg.length)) return;
    const std::size_t length = std::size_t(jpeg.length) + segments.size();
    if (length > std::size_t(INT32_MAX)) throw EngineError(FailureStep::Encode, "framed file too large");
    auto *bytes = static_cast<std::uint8_t *>(std::malloc(length));
    if (!bytes) throw std::bad_alloc();
    std::memcpy(bytes, jpeg.data, at);
    std::memcpy(bytes + at, segments.data(), segments.size());
    std::memcpy(bytes + at + segments.size(), jpeg.data + at, std::size_t(jpeg.length) - at);
    std::free(jpeg.data);
    jpeg = {bytes, std::int32_t(length)};
}

}  // namespace

EncodedBytes encodeComposite(const VImage &composite, const VImage &photo, ImageFormat format) {
    VImage rgb = withPhotoMetadata(composite, photo);
    if (format == ImageFormat::Png) {
        return saveToMemory(rgb, ImageFormat::Png, VImage::option()->set("strip", false), FailureStep::Encode);
    }
    return saveToMemory(rgb, ImageFormat::Jpeg, frameJpegOptions(100, false), FailureStep::Encode);
}

EncodedBytes encodeFramedPhoto(const VImage &composite, const VImage &carrier, int quality,
                               const std::vector<std::uint8_t> &photoJfif) {
    // The metadata segments are the ones the lossless frame writes, not the
    // ones libvips would make anew (with an EXIF IFD of its own making).
    EncodedBytes jpeg = saveToMemory(composite, ImageFormat::Jpeg, frameJpegOptions(quality, true), FailureStep::Encode);
    try {
        removeJfifSegment(jpeg);
        std::vector<JpegMarker> markers = metadataMarkers(carrier);
        if (writesJfifMarker(!photoJfif.empty(), markers))
            markers.insert(markers.begin(), {JPEG_APP0, photoJfif.empty() ? plainJfifPayload() : photoJfif});
        insertMarkers(jpeg, markers);
    } catch (...) {
        std::free(jpeg.data);
        throw;
    }
    return jpeg;
}

}  // namespace pixwork
