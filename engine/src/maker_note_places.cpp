#include "maker_note_places.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pixwork {

namespace {

constexpr std::uint16_t kMakerNoteTag = 0x927C;
constexpr std::uint16_t kMakeTag = 0x010F;

enum class OffsetBase { Tiff, MakerNote, OwnHeader };
enum class ByteOrder { Parent, FromNote };

// How one maker note layout begins: its signature, where its IFD starts,
// where its value offsets count from and whose byte order it uses.
struct MakerNoteLayout {
    std::string_view signature;
    std::size_t ifdStart;
    OffsetBase base;
    ByteOrder order;
    std::size_t orderAt;  // where "II" or "MM" stands, with ByteOrder::FromNote
    std::initializer_list<std::uint16_t> placeTags;
};

// The world time record (which of the two, the home town and destination
// cities and their summer time) and the older bodies' city codes.
constexpr std::initializer_list<std::uint16_t> kPentaxPlaces = {0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x1000, 0x1001};

const MakerNoteLayout kLayoutsBySignature[] = {
    // A TIFF header of its own follows the signature; the IFD offset is read from it.
    {{"Nikon\0\x02", 7}, 0, OffsetBase::OwnHeader, ByteOrder::FromNote, 10, {0x0039}},
    {{"Panasonic\0\0\0", 12}, 12, OffsetBase::Tiff, ByteOrder::Parent, 0, {0x0067, 0x0069, 0x006B, 0x006D, 0x006F, 0x0080}},
    {{"QVC\0\0\0", 6}, 6, OffsetBase::Tiff, ByteOrder::Parent, 0, {0x3006}},
    {{"AOC\0", 4}, 6, OffsetBase::Tiff, ByteOrder::FromNote, 4, kPentaxPlaces},
    {{"PENTAX \0", 8}, 10, OffsetBase::MakerNote, ByteOrder::FromNote, 8, kPentaxPlaces},
};

// Maker notes that begin with their IFD, told apart by the camera's Make.
struct HeaderlessLayout {
    std::string_view makePrefix;
    std::initializer_list<std::uint16_t> placeTags;
};

const HeaderlessLayout kHeaderlessLayouts[] = {
    {"Asahi", kPentaxPlaces},
    {"PENTAX", kPentaxPlaces},
    {"SAMSUNG", {0x0030, 0x0031}},
    {"Samsung", {0x0030, 0x0031}},
    {"samsung", {0x0030, 0x0031}},
};

std::string makeOf(const TiffStructure &tiff, const TiffIfd &ifd0) {
    const TiffEntry *make = findEntry(ifd0, kMakeTag);
    if (!make || make->valueLength == 0) return {};
    const auto *bytes = reinterpret_cast<const char *>(tiff.bytes().data()) + make->valueAt;
    return std::string(bytes, strnlen(bytes, make->valueLength));
}

void removePlaces(TiffStructure &note, std::size_t ifdAt, std::initializer_list<std::uint16_t> tags) {
    if (ifdAt < note.base()) return;
    const std::size_t offset = ifdAt - note.base();
    if (offset > UINT32_MAX) return;
    std::optional<TiffIfd> ifd = note.ifdAt(std::uint32_t(offset));
    if (!ifd) return;
    for (const std::uint16_t tag : tags) note.removeEntry(*ifd, tag);
}

// The byte order written at at: true for "MM", false for "II", parent otherwise.
bool bigEndianAt(const ByteBlock &block, std::size_t at, bool parent) {
    if (at + 2 > block.size()) return parent;
    if (block[at] == 'M' && block[at + 1] == 'M') return true;
    if (block[at] == 'I' && block[at + 1] == 'I') return false;
    return parent;
}

void removeFromLayout(TiffStructure &tiff, std::size_t noteAt, const MakerNoteLayout &layout) {
    ByteBlock &block = tiff.bytes();
    const bool big =
        layout.order == ByteOrder::FromNote ? bigEndianAt(block, noteAt + layout.orderAt, tiff.bigEndian()) : tiff.bigEndian();
    if (layout.base == OffsetBase::OwnHeader) {
        TiffStructure note(block, noteAt + layout.orderAt, big);
        const std::size_t ifdAt = note.base() + note.read(note.base() + 4, 4);
        removePlaces(note, ifdAt, layout.placeTags);
        return;
    }
    TiffStructure note(block, layout.base == OffsetBase::MakerNote ? noteAt : tiff.base(), big);
    removePlaces(note, noteAt + layout.ifdStart, layout.placeTags);
}

}  // namespace

void removeMakerNotePlaces(TiffStructure &tiff, const TiffIfd &exifIfd, const TiffIfd &ifd0) {
    const TiffEntry *makerNote = findEntry(exifIfd, kMakerNoteTag);
    if (!makerNote || makerNote->valueLength < 16) return;
    const std::size_t noteAt = makerNote->valueAt;
    const ByteBlock &block = tiff.bytes();
    for (const MakerNoteLayout &layout : kLayoutsBySignature) {
        if (layout.signature.size() <= makerNote->valueLength &&
            std::memcmp(block.data() + noteAt, layout.signature.data(), layout.signature.size()) == 0) {
            removeFromLayout(tiff, noteAt, layout);
            return;
        }
    }
    const std::string make = makeOf(tiff, ifd0);
    for (const HeaderlessLayout &layout : kHeaderlessLayouts) {
        if (make.starts_with(layout.makePrefix)) {
            TiffStructure note(tiff.bytes(), tiff.base(), tiff.bigEndian());
            removePlaces(note, noteAt, layout.placeTags);
            return;
        }
    }
}

}  // namespace pixwork
