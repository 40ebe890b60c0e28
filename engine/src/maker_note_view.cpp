/*
 * Finds out which byte order a maker note is written in and where its offsets count from, and
 * rebuilds the EXIF block around it when either differs from what the block says. The work is done
 * in a copy: the note is put at its place first, then a small IFD chain is appended behind
 * everything, and last the header is pointed at that chain. The helpers judge the note from its
 * own bytes, and doubtful cases keep the block's order and the note's present place.
 */
#include "maker_note_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace pixwork {

namespace {

// A maker note's footer that puts it farther than this names no place in an EXIF block.
constexpr std::uint32_t kFarthestMakerNoteOffset = 16 * 1024 * 1024;

std::uint32_t readValue(const std::uint8_t *at, int bytes, bool bigEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t(at[i]) << (bigEndian ? 8 * (bytes - 1 - i) : 8 * i);
    return value;
}

// The byte order a maker note is written in: the one its header names
// ("OLYMPUS\0II"), else the one in which its leading entry count fits
// it, else the block's.
bool makerNoteIsBigEndian(const std::uint8_t *note, std::size_t length, bool blockBig) {
    // The doubled letter must follow a NUL, so an "MM" or "II" inside a name does not count. In
    // "OLYMPUS\0II" the NUL is at 7 and the match comes at 8.
    for (std::size_t at = 0; at + 2 <= std::min<std::size_t>(length, 16); ++at) {
        if (std::isalpha(note[at]) && note[at] == note[at + 1] && (note[at] == 'I' || note[at] == 'M') && at > 0 && note[at - 1] == 0)
            return note[at] == 'M';
    }
    // An IFD is a two-byte count and 12 bytes per entry. A count of 18 needs 218 bytes; read in
    // the wrong order it becomes 0x1200, or 4608, which the limit of 512 rejects.
    auto fits = [&](bool big) {
        const std::uint32_t count = length >= 2 ? readValue(note, 2, big) : 0;
        return count > 0 && count <= 512 && 2 + 12 * std::size_t(count) <= length;
    };
    // The block's order is tried first, so it wins when both fit, as with 0x0101, which reads the
    // same either way.
    if (fits(blockBig)) return blockBig;
    if (fits(!blockBig)) return !blockBig;
    return blockBig;
}

// Where a Canon maker note's offsets count from: the place the camera wrote
// it, which its footer ("II*\0" and that offset) records; a program that
// moved the note did not change them.
std::optional<std::uint32_t> canonOriginalOffset(const std::uint8_t *note, std::size_t length, bool big) {
    if (length < 8) return std::nullopt;
    const std::uint8_t *footer = note + length - 8;
    const bool footerBig = std::memcmp(footer, "MM\0*", 4) == 0;
    if (!footerBig && std::memcmp(footer, "II*\0", 4) != 0) return std::nullopt;
    // A footer in another order than the note's is not believed, and the note then stays where it
    // is.
    if (footerBig != big) return std::nullopt;
    return readValue(footer + 4, 4, big);
}

}  // namespace

std::optional<ByteBlock> makerNoteView(const ByteBlock &tiff) {
    if (tiff.size() < 8) return std::nullopt;
    ByteBlock block(tiff.begin(), tiff.end());
    const bool big = block[0] == 'M';
    TiffStructure structure(block, 0, big);
    const std::optional<TiffIfd> first = structure.firstIfd();
    const std::optional<TiffEntry> makerNote = makerNoteEntry(structure);
    if (!first || !makerNote) return std::nullopt;

    struct Text {
        std::uint16_t tag;
        std::vector<std::uint8_t> bytes;  // NUL-terminated
    };
    std::vector<Text> texts;
    // The tags go in ascending order, with 0x8769 after them, because TIFF wants IFD entries
    // sorted.
    for (std::uint16_t tag : {std::uint16_t(0x010F), std::uint16_t(0x0110)}) {
        const TiffEntry *entry = findEntry(*first, tag);
        if (!entry || entry->valueLength == 0 || entry->type != std::uint16_t(TiffType::Ascii)) continue;
        Text text{tag, {block.begin() + std::ptrdiff_t(entry->valueAt), block.begin() + std::ptrdiff_t(entry->valueAt + entry->valueLength)}};
        // The added NUL ends a text that the file left unterminated; the check for "Canon" below
        // reads up to it.
        text.bytes.push_back(0);
        texts.push_back(std::move(text));
    }

    // The note is copied out because the block may be reallocated below, and the old and new
    // places may overlap.
    const std::vector<std::uint8_t> note(block.begin() + std::ptrdiff_t(makerNote->valueAt),
                                         block.begin() + std::ptrdiff_t(makerNote->valueAt + makerNote->valueLength));
    const bool noteBig = makerNoteIsBigEndian(note.data(), note.size(), big);
    std::size_t noteAt = makerNote->valueAt;
    const bool canon = !texts.empty() && texts.front().tag == 0x010F && std::string_view(reinterpret_cast<const char *>(texts.front().bytes.data())).starts_with("Canon");
    if (canon) {
        if (const auto original = canonOriginalOffset(note.data(), note.size(), noteBig); original && *original <= kFarthestMakerNoteOffset) noteAt = *original;
    }
    if (noteBig == big && noteAt == makerNote->valueAt) return std::nullopt;

    // The original place may lie past the end of the block, so the gap is filled with zeros.
    // kFarthestMakerNoteOffset bounds this growth.
    if (block.size() < noteAt + note.size()) block.resize(noteAt + note.size(), 0);
    std::copy(note.begin(), note.end(), block.begin() + std::ptrdiff_t(noteAt));
    // TIFF wants IFDs and values at even offsets, hence the padding here and after each text.
    if (block.size() % 2) block.push_back(0);
    const std::size_t firstAt = block.size();
    const std::size_t entryCount = texts.size() + 1;
    // An IFD takes 2 bytes for its count, 12 per entry and 4 for the next IFD's offset. With both
    // texts there are three entries, so the EXIF IFD starts 42 bytes after firstAt. The zero fill
    // leaves both next offsets at 0, which ends the chains.
    const std::size_t exifAt = firstAt + 2 + 12 * entryCount + 4;
    block.resize(exifAt + 2 + 12 + 4, 0);

    // The new structures are written in the maker note's byte order.
    TiffStructure view(block, 0, noteBig);
    auto writeEntry = [&](std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        view.write(at, 2, tag);
        view.write(at + 2, 2, type);
        view.write(at + 4, 4, count);
        view.write(at + 8, 4, value);
    };
    view.write(firstAt, 2, std::uint32_t(entryCount));
    std::size_t entryAt = firstAt + 2;
    for (const Text &text : texts) {
        std::uint32_t value = 0;
        // A value of up to four bytes stands in the entry itself; a longer one is appended and the
        // entry holds its offset.
        if (text.bytes.size() > 4) {
            value = std::uint32_t(block.size());
            block.insert(block.end(), text.bytes.begin(), text.bytes.end());
            if (block.size() % 2) block.push_back(0);
        }
        writeEntry(entryAt, text.tag, std::uint16_t(TiffType::Ascii), std::uint32_t(text.bytes.size()), value);
        // This must follow writeEntry, which would overwrite the text with its zero value.
        if (text.bytes.size() <= 4) std::copy(text.bytes.begin(), text.bytes.end(), block.begin() + std::ptrdiff_t(entryAt + 8));
        entryAt += 12;
    }
    writeEntry(entryAt, 0x8769, std::uint16_t(TiffType::Long), 1, std::uint32_t(exifAt));
    view.write(exifAt, 2, 1);
    writeEntry(exifAt + 2, 0x927C, std::uint16_t(TiffType::Undefined), std::uint32_t(note.size()), std::uint32_t(noteAt));

    block[0] = block[1] = noteBig ? 'M' : 'I';
    view.write(2, 2, 42);
    view.write(4, 4, std::uint32_t(firstAt));
    return block;
}

}  // namespace pixwork
