// The EXIF block edited in place, on blocks built to mislead the editor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exif_block.h"

namespace {

std::string littleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

std::string entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    return littleEndian(tag, 2) + littleEndian(type, 2) + littleEndian(count, 4) + littleEndian(value, 4);
}

// IFD1 first, its thumbnail running to the block's end, and IFD0 (with a GPS
// IFD after it) inside that thumbnail: cutting the thumbnail off cuts IFD0.
pixwork::ByteBlock ifd0InsideTheThumbnail() {
    const std::uint32_t ifd1 = 8, thumbnail = 38, ifd0 = 38, gps = 68, end = 86;
    std::string tiff = "II" + littleEndian(42, 2) + littleEndian(ifd0, 4);
    tiff += littleEndian(2, 2) + entry(0x0201, 4, 1, thumbnail) + entry(0x0202, 4, 1, end - thumbnail) +
            littleEndian(0, 4);
    tiff += littleEndian(2, 2) + entry(0x0112, 3, 1, 6) + entry(0x8825, 4, 1, gps) + littleEndian(ifd1, 4);
    tiff += littleEndian(1, 2) + entry(0x0001, 2, 2, 'N') + littleEndian(0, 4);
    const std::string block = std::string("Exif\0\0", 6) + tiff;
    return pixwork::ByteBlock(block.begin(), block.end());
}

TEST(ACraftedExifBlock, AnIfdInsideTheThumbnailIsNotEditedAfterTheThumbnailIsCut) {
    const pixwork::ByteBlock block = ifd0InsideTheThumbnail();
    ASSERT_EQ(block.size(), 6u + 86u);
    pixwork::ExifEdit edit;
    edit.removeLocation = true;  // edits IFD0 after the thumbnail went
    const std::optional<pixwork::ByteBlock> edited = pixwork::editedExif(block.data(), block.size(), edit);
    if (edited) EXPECT_LE(edited->size(), block.size());
}

}  // namespace
