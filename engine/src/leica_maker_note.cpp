/*
 * Reads the lens name from a Leica maker note: it finds the note in the photo's TIFF block, checks
 * its signature, and parses the note's bytes as a structure of their own to look up the lens tag.
 */
#include "leica_maker_note.h"

#include <cstring>

namespace pixwork {

namespace {

constexpr std::size_t kHeaderBytes = 8;  // "LEICA\0", the note's type, 0
constexpr std::uint16_t kLensTag = 0x0303;

}  // namespace

std::optional<std::string> leicaMakerNoteLens(const ByteBlock &tiff) {
    if (tiff.size() < 8) return std::nullopt;
    ByteBlock block(tiff.begin(), tiff.end());
    const bool big = block[0] == 'M';
    const std::optional<TiffEntry> makerNote = makerNoteEntry(TiffStructure(block, 0, big));
    if (!makerNote || makerNote->valueLength < kHeaderBytes || std::memcmp(&block[makerNote->valueAt], "LEICA\0", 6) != 0)
        return std::nullopt;
    // The note's own structure, bounded by the note: nothing outside it is read.
    ByteBlock note(block.begin() + std::ptrdiff_t(makerNote->valueAt),
                   block.begin() + std::ptrdiff_t(makerNote->valueAt + makerNote->valueLength));
    // The note is read in the byte order of the enclosing TIFF block, and its directory starts
    // right after the 8-byte header.
    const TiffStructure structure(note, 0, big);
    const std::optional<TiffIfd> ifd = structure.ifdAt(kHeaderBytes);
    if (!ifd) return std::nullopt;
    const TiffEntry *lens = findEntry(*ifd, kLensTag);
    if (!lens || lens->type != std::uint16_t(TiffType::Ascii) || lens->valueLength == 0) return std::nullopt;
    std::string text(reinterpret_cast<const char *>(&note[lens->valueAt]), lens->valueLength);
    // Without a zero, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Text of nothing but blanks comes back as an empty string, not as nullopt.
    return text;
}

}  // namespace pixwork
