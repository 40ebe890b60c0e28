/*
 * Reads and edits the directory tables of a TIFF structure inside a byte block it does not own.
 * ofExifBlock() checks the header and settles the byte order; firstIfd() and pointedIfd() then go
 * through ifdAt(), which turns a table into entries holding positions from the start of the block.
 * Those entries are snapshots: setInteger() and removeEntry() change the block and the object
 * passed to them together, so any other copy goes stale. read() and write() apply the byte order
 * and the bounds.
 */
#include "tiff_structure.h"

#include <algorithm>
#include <cstring>

namespace pixwork {

namespace {

// Tag (2 bytes), type (2), count (4), then the value or its offset (4).
constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kExifPrefix = 6;  // "Exif\0\0"

// Gives 0 for an unknown type, which ifdAt() takes to mean that the value cannot be located.
std::size_t sizeOfType(std::uint16_t type) {
    switch (TiffType(type)) {
        case TiffType::Byte:
        case TiffType::Ascii:
        case TiffType::SByte:
        case TiffType::Undefined:
            return 1;
        case TiffType::Short:
        case TiffType::SShort:
            return 2;
        case TiffType::Long:
        case TiffType::SLong:
        case TiffType::Float:
        case TiffType::Ifd:
            return 4;
        case TiffType::Rational:
        case TiffType::SRational:
        case TiffType::Double:
            return 8;
    }
    return 0;
}

// Compares by subtraction because at + count could wrap around. The first test keeps size - at
// from going below zero. With size 100 and at 96, a count of 4 fits and 5 does not.
bool fits(std::size_t at, std::size_t count, std::size_t size) { return at <= size && count <= size - at; }

}  // namespace

std::optional<TiffStructure> TiffStructure::ofExifBlock(ByteBlock &block) {
    // The 8 bytes after the prefix are the whole TIFF header, so the reads of the byte order, the
    // magic number and the first offset stay inside the block.
    if (block.size() < kExifPrefix + 8 || std::memcmp(block.data(), "Exif\0\0", kExifPrefix) != 0) return std::nullopt;
    const std::uint8_t *header = block.data() + kExifPrefix;
    bool big = false;
    if (header[0] == 'M' && header[1] == 'M') {
        big = true;
    } else if (header[0] != 'I' || header[1] != 'I') {
        return std::nullopt;
    }
    TiffStructure tiff(block, kExifPrefix, big);
    // Read in the order just chosen, so the number also confirms it: "MM" followed by 2A 00 reads
    // as 10752 and is refused.
    if (tiff.read(kExifPrefix + 2, 2) != 42) return std::nullopt;
    return tiff;
}

// Gives 0 for a range outside the block, the same as a stored zero, so callers that must tell them
// apart check first. The bytes 12 34 (hex) read as 0x1234 in big-endian order and 0x3412 in
// little-endian.
std::uint32_t TiffStructure::read(std::size_t at, int bytes) const {
    if (!fits(at, std::size_t(bytes), _block.size())) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t byte = _block[at + std::size_t(i)];
        value |= _big ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
    }
    return value;
}

// Stores the low bytes of value and drops the higher ones. A range that does not fit entirely is
// left untouched, without an error.
void TiffStructure::write(std::size_t at, int bytes, std::uint32_t value) {
    if (!fits(at, std::size_t(bytes), _block.size())) return;
    for (int i = 0; i < bytes; ++i) {
        const int shift = _big ? 8 * (bytes - 1 - i) : 8 * i;
        _block[at + std::size_t(i)] = std::uint8_t(value >> shift);
    }
}

std::optional<TiffIfd> TiffStructure::ifdAt(std::uint32_t offset) const {
    const std::size_t at = _base + offset;
    if (offset == 0 || !fits(at, 2, _block.size())) return std::nullopt;
    const std::size_t count = read(at, 2);
    // The extra 4 bytes are the next pointer. For 3 entries at position 14, the entries start at
    // 16, the pointer is at 52 and the table ends at 56.
    if (count == 0 || !fits(at + 2, count * kEntryBytes + 4, _block.size())) return std::nullopt;
    TiffIfd ifd;
    ifd.at = at;
    ifd.nextPointerAt = at + 2 + count * kEntryBytes;
    ifd.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TiffEntry entry;
        entry.at = at + 2 + i * kEntryBytes;
        entry.tag = std::uint16_t(read(entry.at, 2));
        entry.type = std::uint16_t(read(entry.at + 2, 2));
        entry.count = read(entry.at + 4, 4);
        const std::size_t unit = sizeOfType(entry.type);
        // Caps the value's length at 4 GiB before multiplying: 8-byte types pass with a count of
        // up to 536870912.
        if (unit != 0 && entry.count <= (std::size_t(1) << 32) / unit) {
            const std::size_t length = unit * entry.count;
            // Two SHORTs (4 bytes) sit in the entry itself; three (6 bytes) lie at an offset
            // counted from _base, not from the start of the block.
            const std::size_t valueAt = length <= 4 ? entry.at + 8 : _base + read(entry.at + 8, 4);
            if (fits(valueAt, length, _block.size())) {
                entry.valueAt = valueAt;
                entry.valueLength = length;
            }
        }
        // Entries without a usable value are listed too: removeEntry() writes the size of this
        // list back as the table's count.
        ifd.entries.push_back(entry);
    }
    return ifd;
}

std::optional<TiffIfd> TiffStructure::firstIfd() const { return ifdAt(read(_base + 4, 4)); }

std::optional<TiffIfd> TiffStructure::pointedIfd(const TiffIfd &ifd, std::uint16_t pointerTag) const {
    const TiffEntry *pointer = findEntry(ifd, pointerTag);
    // Checks the count and size but not the type, so both LONG and IFD pointers pass.
    if (!pointer || pointer->count != 1 || pointer->valueLength != 4) return std::nullopt;
    const std::optional<TiffIfd> pointed = ifdAt(read(pointer->valueAt, 4));
    // An IFD pointing at itself (or at the IFD that holds the pointer) is a loop.
    if (pointed && pointed->at == ifd.at) return std::nullopt;
    return pointed;
}

// Signed values are not sign-extended: an SSHORT of -1 comes back as 65535.
std::optional<std::uint32_t> TiffStructure::integerOf(const TiffEntry &entry) const {
    if (entry.valueLength == 0 || entry.count == 0) return std::nullopt;
    switch (TiffType(entry.type)) {
        case TiffType::Byte:
        case TiffType::SByte:
            return read(entry.valueAt, 1);
        case TiffType::Short:
        case TiffType::SShort:
            return read(entry.valueAt, 2);
        case TiffType::Long:
        case TiffType::SLong:
            return read(entry.valueAt, 4);
        default:
            return std::nullopt;
    }
}

void TiffStructure::setInteger(TiffEntry &entry, std::uint32_t value) {
    const bool shortFits = value <= 0xFFFF;
    // With a count of 1, valueLength is the size of the type, so the write below covers exactly
    // one value. Setting a SHORT to 70000 fails this test and turns it into a LONG; a LONG set to
    // 6 stays a LONG.
    const bool keepsType = entry.count == 1 && entry.valueLength > 0 &&
                           ((TiffType(entry.type) == TiffType::Short && shortFits) ||
                            TiffType(entry.type) == TiffType::Long ||
                            (TiffType(entry.type) == TiffType::Byte && value <= 0xFF));
    if (keepsType) {
        write(entry.valueAt, int(entry.valueLength), value);
        return;
    }
    // One value in the entry itself; whatever the old value held out of
    // line is left where it was, unreferenced.
    entry.type = std::uint16_t(shortFits ? TiffType::Short : TiffType::Long);
    entry.count = 1;
    entry.valueAt = entry.at + 8;
    entry.valueLength = shortFits ? 2 : 4;
    write(entry.at + 2, 2, entry.type);
    write(entry.at + 4, 4, 1);
    // Clears all four bytes first, since a SHORT fills only the first two.
    write(entry.at + 8, 4, 0);
    write(entry.valueAt, int(entry.valueLength), value);
}

void TiffStructure::removeEntry(TiffIfd &ifd, std::uint16_t tag) {
    const auto found = std::find_if(ifd.entries.begin(), ifd.entries.end(),
                                    [tag](const TiffEntry &entry) { return entry.tag == tag; });
    // An IFD read before the block was cut shorter is no longer there to edit.
    if (found == ifd.entries.end() || !fits(ifd.at, ifd.nextPointerAt + 4 - ifd.at, _block.size())) return;
    // Only an out-of-line value needs wiping here; an inline one is overwritten with its entry
    // below.
    if (found->valueAt != found->at + 8 && found->valueLength > 0 &&
        fits(found->valueAt, found->valueLength, _block.size()))
        std::fill_n(_block.begin() + std::ptrdiff_t(found->valueAt), found->valueLength, 0);
    // The entries after it and the next pointer move up by one entry.
    const std::size_t from = found->at + kEntryBytes, end = ifd.nextPointerAt + 4;
    // The ranges overlap, hence memmove. With entries at 16, 28 and 40 and the table ending at 56,
    // removing the one at 28 moves bytes 40 to 55 down to 28 and zeroes 44 to 55.
    std::memmove(_block.data() + found->at, _block.data() + from, end - from);
    std::fill_n(_block.begin() + std::ptrdiff_t(end - kEntryBytes), kEntryBytes, 0);
    for (auto later = found + 1; later != ifd.entries.end(); ++later) {
        // Inline values moved with their entry, out-of-line ones did not. The test needs the old
        // later->at, so it comes before that changes.
        if (later->valueAt == later->at + 8) later->valueAt -= kEntryBytes;
        later->at -= kEntryBytes;
    }
    ifd.entries.erase(found);
    ifd.nextPointerAt -= kEntryBytes;
    write(ifd.at, 2, std::uint32_t(ifd.entries.size()));
}

// Does not follow pointers to other IFDs, and leaves ifd itself as it was. An offset that still
// leads here finds a count of 0, which ifdAt() refuses.
void TiffStructure::zeroIfd(const TiffIfd &ifd) {
    for (const TiffEntry &entry : ifd.entries) {
        if (entry.valueLength > 0 && fits(entry.valueAt, entry.valueLength, _block.size()))
            std::fill_n(_block.begin() + std::ptrdiff_t(entry.valueAt), entry.valueLength, 0);
    }
    if (fits(ifd.at, ifd.nextPointerAt + 4 - ifd.at, _block.size()))
        std::fill(_block.begin() + std::ptrdiff_t(ifd.at), _block.begin() + std::ptrdiff_t(ifd.nextPointerAt + 4), 0);
}

// Returns the first match. The pointer leads into ifd.entries and must not be used once that list
// changes, as in removeEntry().
const TiffEntry *findEntry(const TiffIfd &ifd, std::uint16_t tag) {
    for (const TiffEntry &entry : ifd.entries) {
        if (entry.tag == tag) return &entry;
    }
    return nullptr;
}

std::optional<TiffEntry> makerNoteEntry(const TiffStructure &structure) {
    const std::optional<TiffIfd> first = structure.firstIfd();
    if (!first) return std::nullopt;
    // 0x8769 is the tag that points to the EXIF IFD, and 0x927C below is the maker note's tag in
    // it.
    const std::optional<TiffIfd> exifIfd = structure.pointedIfd(*first, 0x8769);
    if (!exifIfd) return std::nullopt;
    const TiffEntry *makerNote = findEntry(*exifIfd, 0x927C);
    if (!makerNote || makerNote->valueLength == 0) return std::nullopt;
    // Returned as a copy, because the entry belongs to the local exifIfd.
    return *makerNote;
}

}  // namespace pixwork
