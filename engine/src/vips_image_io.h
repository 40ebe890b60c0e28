#pragma once
// Loading and saving encoded images with libvips. Every failure is thrown as
// EngineError with libvips's own error text.

#include <vips/vips8>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_error.h"
#include "pixwork.h"

namespace pixwork {

enum class ImageFormat { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Webp };

// The largest image, in pixels, that the engine decodes or produces (about 200
// megapixels, eight times a 24-megapixel photo). A header that claims more is
// refused before any pixel buffer is allocated.
constexpr std::int64_t kMaxImagePixels = PIXWORK_MAX_IMAGE_PIXELS;

// Recognises the format by the leading bytes.
ImageFormat sniffFormat(const std::uint8_t *data, std::size_t size);

// The format's name as image decoders name it: "jpeg", "png", "gif", "bmp", "tiff", "webp".
std::string formatName(ImageFormat format);

struct LoadedImage {
    vips::VImage image;
    ImageFormat format;
};

// How much of a JPEG's data loadStrict checks before libvips decodes it (see
// jpeg_integrity.h): all of it, the header alone (for reads of metadata, which
// decode no pixels), or nothing, for data an earlier loadStrict has accepted.
enum class JpegCheck { WholeData, HeaderOnly, AlreadyChecked };

// Loads data in strict mode: the first decoding warning or error fails. The
// image reads data itself, not a copy: data must outlive the image and every
// image made from it (the export call that loads it). A JPEG's data is judged
// first by the JPEG check, which lets stray bytes between header segments
// pass; libvips then decodes it failing on errors only. The pixels are read lazily; a damaged body of another
// format fails at the first step that reads them. Throws EngineError with the
// given step. Sequential access streams the pixels once from top to bottom;
// random access (needed to rotate) decodes the whole image when it is first
// read.
LoadedImage loadStrict(const std::uint8_t *data, std::int32_t size, VipsAccess access = VIPS_ACCESS_RANDOM,
                       FailureStep step = FailureStep::Load, JpegCheck check = JpegCheck::WholeData);

// A JPEG decoded at 1/shrink of its size (2, 4 or 8) by the decoder itself;
// for data loadStrict has accepted. Random access is what a rotation needs.
vips::VImage loadJpegShrunk(const std::uint8_t *data, std::int32_t size, int shrink,
                            VipsAccess access = VIPS_ACCESS_SEQUENTIAL);

// A HEIF file's image as libheif reads it, failing on the first warning. Like
// loadStrict, the image reads data itself, outside libvips's operation cache:
// data must outlive the image and every image made from it.
vips::VImage loadHeifBorrowed(const std::uint8_t *data, std::int32_t size, VipsAccess access);

// libvips's error text (or "unknown libvips error"), trailing newlines removed;
// the error buffer is cleared.
std::string takeVipsErrorText();

// Throws when width x height exceeds kMaxImagePixels or either is below 1.
void checkPixelCount(std::int64_t width, std::int64_t height, FailureStep step);

struct EncodedBytes {
    std::uint8_t *data = nullptr;  // malloc()ed; the caller frees it with free()
    std::int32_t length = 0;
};

// Encodes image as JPEG (jpegsave) or PNG (pngsave, for ImageFormat::Png) with
// the saver's options and hands back a malloc()ed copy of the bytes; libvips
// errors become EngineError(step). The save writes to a memory target: the
// C++ binding's blob output of the *_buffer savers (libvips 8.14) keeps one
// reference more than it hands out, so every such save leaked its bytes.
EncodedBytes saveToMemory(const vips::VImage &image, ImageFormat format, vips::VOption *options, FailureStep step);

// The image as 8-bit sRGB: three bands, or four when it has an alpha channel.
vips::VImage toColour8(const vips::VImage &image);
// The image as 8-bit sRGB with an alpha channel.
vips::VImage toRgba8(const vips::VImage &image);

}  // namespace pixwork
