#pragma once
// Reads and edits an EXIF block's TIFF structure in place: every IFD entry,
// maker note and offset stays where the camera put it, so what the engine
// does not understand (maker notes above all, whose offsets point into the
// block) stays valid. Every offset and count is checked against the block.

#include <cstdint>
#include <optional>
#include <vector>

namespace pixwork {

using ByteBlock = std::vector<std::uint8_t>;

enum class TiffType : std::uint16_t {
    Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SByte = 6, Undefined = 7, SShort = 8, SLong = 9,
    SRational = 10, Float = 11, Double = 12, Ifd = 13
};

// One IFD entry: where its 12 bytes are and where its value is (inline in
// the entry, or at an offset that lies inside the block).
struct TiffEntry {
    std::size_t at = 0;  // the entry's first byte
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::size_t valueAt = 0;      // the value's first byte
    std::size_t valueLength = 0;  // 0 when the type is unknown or the value lies outside the block
};

struct TiffIfd {
    std::size_t at = 0;  // the entry count's first byte
    std::vector<TiffEntry> entries;
    std::size_t nextPointerAt = 0;  // the next IFD's offset
};

class TiffStructure {
public:
    // base is where the offsets of the structure count from in block (its
    // TIFF header, or a maker note's own start).
    TiffStructure(ByteBlock &block, std::size_t base, bool bigEndian) : _block(block), _base(base), _big(bigEndian) {}

    // The structure of an "Exif\0\0"-prefixed block; nullopt without a sound
    // TIFF header.
    static std::optional<TiffStructure> ofExifBlock(ByteBlock &block);

    // The IFD at offset (from the header), nullopt when its entry table does
    // not lie inside the block or holds more entries than it could.
    std::optional<TiffIfd> ifdAt(std::uint32_t offset) const;
    std::optional<TiffIfd> firstIfd() const;
    // The IFD an entry of IFD type (a pointer tag) points at.
    std::optional<TiffIfd> pointedIfd(const TiffIfd &ifd, std::uint16_t pointerTag) const;

    std::uint32_t read(std::size_t at, int bytes) const;
    void write(std::size_t at, int bytes, std::uint32_t value);
    std::uint32_t nextIfdOffset(const TiffIfd &ifd) const { return read(ifd.nextPointerAt, 4); }
    void setNextIfdOffset(const TiffIfd &ifd, std::uint32_t offset) { write(ifd.nextPointerAt, 4, offset); }

    // The first value of an integer entry (BYTE, SHORT, LONG and their signed forms).
    std::optional<std::uint32_t> integerOf(const TiffEntry &entry) const;
    // Sets a one-value integer entry to value: in its own type where the
    // value fits, else rewritten in place as one SHORT or LONG (an entry of
    // any other type, such as an orientation written as text, too).
    void setInteger(TiffEntry &entry, std::uint32_t value);

    // Takes entry out of ifd in place: the entries after it move up, the
    // count and next pointer follow, and the freed 12 bytes and the entry's
    // out-of-line value are zeroed. Nothing else of the block moves.
    void removeEntry(TiffIfd &ifd, std::uint16_t tag);
    // Zeroes an IFD's table and every value it holds out of line.
    void zeroIfd(const TiffIfd &ifd);

    std::size_t base() const { return _base; }
    bool bigEndian() const { return _big; }
    ByteBlock &bytes() { return _block; }
    const ByteBlock &bytes() const { return _block; }

private:
    ByteBlock &_block;
    std::size_t _base;
    bool _big;
};

const TiffEntry *findEntry(const TiffIfd &ifd, std::uint16_t tag);

// The maker note's entry of the EXIF IFD that the first IFD points to, when
// its value lies inside the block.
std::optional<TiffEntry> makerNoteEntry(const TiffStructure &structure);

}  // namespace pixwork
