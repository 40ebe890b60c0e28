#include "exif_block.h"

#include <algorithm>

#include "maker_note_places.h"
#include "tiff_structure.h"

namespace pixwork {

namespace {

enum Tag : std::uint16_t {
    kImageWidth = 0x0100,
    kImageLength = 0x0101,
    kCompression = 0x0103,
    kStripOffsets = 0x0111,
    kOrientation = 0x0112,
    kThumbnailOffset = 0x0201,
    kThumbnailLength = 0x0202,
    kExifIfdPointer = 0x8769,
    kGpsIfdPointer = 0x8825,
    kPixelXDimension = 0xA002,
    kPixelYDimension = 0xA003,
};

constexpr std::uint32_t kJpegCompression = 6;

// Sets tag of ifd where the block has it; a tag it lacks is not added (that
// would move what follows the IFD).
void setWhereStated(TiffStructure &tiff, TiffIfd &ifd, std::uint16_t tag, std::uint32_t value) {
    for (TiffEntry &entry : ifd.entries) {
        if (entry.tag == tag) tiff.setInteger(entry, value);
    }
}

void setPixelSize(TiffStructure &tiff, TiffIfd &ifd0, int width, int height) {
    if (width <= 0 || height <= 0) return;
    setWhereStated(tiff, ifd0, kImageWidth, std::uint32_t(width));
    setWhereStated(tiff, ifd0, kImageLength, std::uint32_t(height));
    if (std::optional<TiffIfd> exifIfd = tiff.pointedIfd(ifd0, kExifIfdPointer)) {
        setWhereStated(tiff, *exifIfd, kPixelXDimension, std::uint32_t(width));
        setWhereStated(tiff, *exifIfd, kPixelYDimension, std::uint32_t(height));
    }
}

struct ByteRange {
    std::size_t at = 0, length = 0;
    std::size_t end() const { return at + length; }
};

void zero(ByteBlock &block, ByteRange range) {
    std::fill_n(block.begin() + std::ptrdiff_t(range.at), range.length, 0);
}

// Where IFD1's JPEG thumbnail lies, when the IFD states one inside the block.
std::optional<ByteRange> thumbnailRange(const TiffStructure &tiff, const TiffIfd &ifd1) {
    const TiffEntry *offset = findEntry(ifd1, kThumbnailOffset);
    const TiffEntry *length = findEntry(ifd1, kThumbnailLength);
    if (!offset || !length) return std::nullopt;
    const std::optional<std::uint32_t> at = tiff.integerOf(*offset), bytes = tiff.integerOf(*length);
    if (!at || !bytes) return std::nullopt;
    const std::size_t start = tiff.base() + *at, size = tiff.bytes().size();
    if (start > size || *bytes > size - start) return std::nullopt;
    return ByteRange{start, *bytes};
}

// The thumbnail's bytes go: cut off when they end the block, zeroed otherwise.
void dropThumbnailBytes(ByteBlock &block, ByteRange range, std::size_t structureEnd) {
    if (range.end() == block.size() && range.at >= structureEnd) {
        block.resize(range.at);
    } else {
        zero(block, range);
    }
}

void unlinkThumbnail(TiffStructure &tiff, const TiffIfd &ifd0, const TiffIfd &ifd1,
                     std::optional<ByteRange> thumbnail) {
    tiff.setNextIfdOffset(ifd0, 0);
    tiff.zeroIfd(ifd1);
    if (thumbnail) dropThumbnailBytes(tiff.bytes(), *thumbnail, ifd1.nextPointerAt + 4);
}

// IFD1's thumbnail becomes replacement: in the old one's place when it fits
// there or ends the block, else after the block's last byte. Only IFD1's
// offset, length, compression and orientation values change.
void replaceThumbnail(TiffStructure &tiff, const TiffIfd &ifd0, const std::optional<ByteBlock> &replacement) {
    std::optional<TiffIfd> ifd1 = tiff.ifdAt(tiff.nextIfdOffset(ifd0));
    if (!ifd1 || ifd1->at == ifd0.at) return;
    const std::optional<ByteRange> old = thumbnailRange(tiff, *ifd1);
    if (!old) {
        // An uncompressed thumbnail goes; an IFD1 that holds no picture stays.
        if (findEntry(*ifd1, kStripOffsets)) unlinkThumbnail(tiff, ifd0, *ifd1, std::nullopt);
        return;
    }
    if (!replacement) {
        unlinkThumbnail(tiff, ifd0, *ifd1, old);
        return;
    }
    ByteBlock &block = tiff.bytes();
    std::size_t at = old->at;
    if (replacement->size() <= old->length) {
        zero(block, *old);
    } else {
        dropThumbnailBytes(block, *old, ifd1->nextPointerAt + 4);
        if (block.size() % 2 != 0) block.push_back(0);  // values start on a word boundary
        at = block.size();
        block.resize(block.size() + replacement->size());
    }
    std::copy(replacement->begin(), replacement->end(), block.begin() + std::ptrdiff_t(at));
    setWhereStated(tiff, *ifd1, kThumbnailOffset, std::uint32_t(at - tiff.base()));
    setWhereStated(tiff, *ifd1, kThumbnailLength, std::uint32_t(replacement->size()));
    setWhereStated(tiff, *ifd1, kCompression, kJpegCompression);
    // The new thumbnail is upright; a camera's IFD1 may still say its own was turned.
    setWhereStated(tiff, *ifd1, kOrientation, 1);
}

// The IFDs chained from IFD0 (IFD0, IFD1 and any a camera adds), a few at most.
std::vector<TiffIfd> chainedIfds(const TiffStructure &tiff, const TiffIfd &ifd0) {
    constexpr std::size_t kMostChained = 8;
    std::vector<TiffIfd> chain{ifd0};
    while (chain.size() < kMostChained) {
        std::optional<TiffIfd> next = tiff.ifdAt(tiff.nextIfdOffset(chain.back()));
        const bool seen = next && std::any_of(chain.begin(), chain.end(),
                                              [&](const TiffIfd &ifd) { return ifd.at == next->at; });
        if (!next || seen) break;
        chain.push_back(*next);
    }
    return chain;
}

// The GPS IFDs of every chained IFD (a camera may copy IFD0 into IFD1,
// pointers and all) and the places of the maker notes.
void removeLocation(TiffStructure &tiff, const TiffIfd &ifd0) {
    for (TiffIfd &ifd : chainedIfds(tiff, ifd0)) {
        if (std::optional<TiffIfd> exifIfd = tiff.pointedIfd(ifd, kExifIfdPointer))
            removeMakerNotePlaces(tiff, *exifIfd, ifd0);
        if (std::optional<TiffIfd> gps = tiff.pointedIfd(ifd, kGpsIfdPointer)) tiff.zeroIfd(*gps);
        tiff.removeEntry(ifd, kGpsIfdPointer);
    }
}

}  // namespace

std::optional<ByteBlock> editedExif(const std::uint8_t *exif, std::size_t length, const ExifEdit &edit) {
    ByteBlock block(exif, exif + length);
    std::optional<TiffStructure> tiff = TiffStructure::ofExifBlock(block);
    if (!tiff) return std::nullopt;
    std::optional<TiffIfd> ifd0 = tiff->firstIfd();
    if (!ifd0) return std::nullopt;
    setWhereStated(*tiff, *ifd0, kOrientation, 1);
    setPixelSize(*tiff, *ifd0, edit.pixelWidth, edit.pixelHeight);
    replaceThumbnail(*tiff, *ifd0, edit.thumbnail);
    if (edit.removeLocation) {
        // Read again: a thumbnail that ended the block may have been cut off,
        // and with it an IFD a crafted block put inside it.
        ifd0 = tiff->firstIfd();
        if (!ifd0) return std::nullopt;
        removeLocation(*tiff, *ifd0);
    }
    return block;
}

}  // namespace pixwork
