/*
 * Looks up one tag, 0x0112, by walking the first IFD of a TIFF structure directly in the block's
 * bytes, and stores the result as the orientation field of a libvips image. The image functions
 * fetch the EXIF blob and pass it to the block parser, which finds the entry, locates its value
 * and has it converted to a number. The parser checks each range before reading it, because the
 * read helpers do no checking themselves. Each failure along the way gives 1, so callers get no
 * error to handle.
 */
#include "exif_orientation.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace pixwork {

namespace {

// Type 7 is not listed, so an entry stating it gets size 0 and the orientation reads as 1.
enum ExifType : unsigned {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSignedByte = 6,
    kSignedShort = 8,
    kSignedLong = 9,
    kSignedRational = 10,
    kFloat = 11,
    kDouble = 12,
};

std::size_t sizeOfType(unsigned type) {
    switch (type) {
        case kByte:
        case kAscii:
        case kSignedByte:
            return 1;
        case kShort:
        case kSignedShort:
            return 2;
        case kLong:
        case kSignedLong:
        case kFloat:
            return 4;
        case kRational:
        case kSignedRational:
        case kDouble:
            return 8;
        default:
            return 0;
    }
}

// A TIFF structure's bytes in its byte order, every read bounds-checked.
class TiffReader {
public:
    TiffReader(const std::uint8_t *data, std::size_t length, bool little)
        : _data(data), _length(length), _little(little) {}

    // Subtracting after the first test avoids the wrap that at + count could have with a huge
    // offset from the block.
    bool holds(std::size_t at, std::size_t count) const { return at <= _length && count <= _length - at; }
    // The reads index the data directly, so holds must have passed for their range.
    std::uint32_t u16(std::size_t at) const {
        return _little ? std::uint32_t(_data[at] | _data[at + 1] << 8) : std::uint32_t(_data[at] << 8 | _data[at + 1]);
    }
    std::uint32_t u32(std::size_t at) const {
        return _little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
    std::uint8_t byte(std::size_t at) const { return _data[at]; }

private:
    const std::uint8_t *_data;
    std::size_t _length;
    bool _little;
};

// The first value of an entry as a whole number, whatever its numeric type.
std::optional<double> firstValue(const TiffReader &tiff, unsigned type, std::size_t at, std::size_t count) {
    switch (type) {
        case kByte:
            return tiff.byte(at);
        case kSignedByte:
            return std::int8_t(tiff.byte(at));
        case kShort:
            return tiff.u16(at);
        case kSignedShort:
            return std::int16_t(tiff.u16(at));
        case kLong:
            return tiff.u32(at);
        case kSignedLong:
            return std::int32_t(tiff.u32(at));
        case kRational:
        case kSignedRational: {
            const std::uint32_t numerator = tiff.u32(at), denominator = tiff.u32(at + 4);
            if (denominator == 0) return std::nullopt;
            // 6/2 gives 3, while 3/2 gives 1.5, which the caller refuses as not whole.
            return type == kRational ? double(numerator) / denominator
                                     : double(std::int32_t(numerator)) / std::int32_t(denominator);
        }
        case kFloat: {
            const std::uint32_t bits = tiff.u32(at);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case kDouble: {
            const std::uint64_t bits = std::uint64_t(tiff.u32(at)) << 32 | tiff.u32(at + 4);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case kAscii: {
            // Leading spaces are skipped and the first other non-digit ends the number, so " 6"
            // gives 6. Stopping at three digits keeps value at 999 or less.
            int value = 0, digits = 0;
            for (std::size_t i = 0; i < count && digits < 3; ++i) {
                const std::uint8_t c = tiff.byte(at + i);
                if (c == ' ' && digits == 0) continue;
                if (c < '0' || c > '9') break;
                value = value * 10 + (c - '0');
                ++digits;
            }
            if (digits == 0) return std::nullopt;
            return value;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

int orientationOfExifBlock(const std::uint8_t *block, std::size_t length) {
    if (!block) return 1;
    // TIFF offsets count from the byte-order mark, so block must start there before any offset is
    // used.
    if (length >= 6 && std::memcmp(block, "Exif\0\0", 6) == 0) block += 6, length -= 6;
    // The header reads below reach up to byte 7.
    if (length < 8) return 1;
    const bool little = block[0] == 'I' && block[1] == 'I';
    if (!little && !(block[0] == 'M' && block[1] == 'M')) return 1;
    const TiffReader tiff(block, length, little);
    if (tiff.u16(2) != 42) return 1;
    const std::size_t ifd = tiff.u32(4);
    if (!tiff.holds(ifd, 2)) return 1;
    const std::size_t entries = tiff.u16(ifd);
    for (std::size_t entry = 0; entry < entries; ++entry) {
        // Entries are 12 bytes each after the 2-byte count: with the IFD at 8, entry 2 starts at 8
        // + 2 + 24 = 34.
        const std::size_t at = ifd + 2 + entry * 12;
        if (!tiff.holds(at, 12)) return 1;
        if (tiff.u16(at) != 0x0112) continue;
        const unsigned type = tiff.u16(at + 2);
        const std::size_t count = tiff.u32(at + 4), size = sizeOfType(type);
        if (size == 0 || count == 0) return 1;
        // Only text is read beyond its first value, so a numeric entry with an overlong count
        // still passes the bounds check.
        const std::size_t bytes = type == kAscii ? count : size;
        // Values of up to 4 bytes sit in the entry itself: one short takes 2 and is read at at +
        // 8, three take 6 and are reached through the offset stored there.
        const std::size_t value = size * count <= 4 ? at + 8 : tiff.u32(at + 8);
        if (!tiff.holds(value, bytes)) return 1;
        const std::optional<double> orientation = firstValue(tiff, type, value, count);
        // NaN fails the comparison with its own floor and infinity fails the range, so the cast
        // below sees only whole numbers from 1 to 8.
        if (!orientation || *orientation != std::floor(*orientation) || *orientation < 1 || *orientation > 8) return 1;
        return int(*orientation);
    }
    return 1;
}

int orientationOfExif(const vips::VImage &image) {
    if (image.get_typeof(VIPS_META_EXIF_NAME) == 0) return 1;
    std::size_t length = 0;
    const void *block = nullptr;
    if (vips_image_get_blob(image.get_image(), VIPS_META_EXIF_NAME, &block, &length) != 0) {
        // Otherwise the message would stay in libvips's error buffer and show up in a later,
        // unrelated failure.
        vips_error_clear();
        return 1;
    }
    return orientationOfExifBlock(static_cast<const std::uint8_t *>(block), length);
}

vips::VImage withExifOrientation(vips::VImage image) {
    const int orientation = orientationOfExif(image);
    const bool hasField = image.get_typeof(VIPS_META_ORIENTATION) != 0;
    // A missing field already means upright, so none is added; a field of 6 beside an EXIF reading
    // of 1 is still overwritten.
    if (orientation == 1 && !hasField) return image;
    if (hasField && image.get_int(VIPS_META_ORIENTATION) == orientation) return image;
    image.set(VIPS_META_ORIENTATION, orientation);
    return image;
}

}  // namespace pixwork
