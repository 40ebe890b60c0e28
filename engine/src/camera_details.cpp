#include "camera_details.h"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "heif_container.h"
#include "heif_handles.h"
#include "jpeg_segments.h"
#include "tiff_structure.h"
#include "xmp_packet.h"

namespace pixwork {

namespace {

// A thermal camera's record is split over at most 256 segments of 64 KB.
constexpr std::size_t kMostFlirBytes = 256 * 65536;
// Metadata blocks of a HEIF file larger than this are not a camera's.
constexpr std::size_t kMostHeifMetadataBytes = 16 * 1024 * 1024;

constexpr std::string_view kExifHeader{"Exif\0\0", 6};
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kFlirHeader{"FLIR\0", 5};

bool startsWith(const std::uint8_t *data, std::size_t length, std::string_view prefix) {
    return length >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

PhotoMetadataBlocks jpegBlocks(const std::uint8_t *data, std::size_t size) {
    PhotoMetadataBlocks blocks;
    std::map<int, std::vector<std::uint8_t>> flirParts;
    std::size_t flirBytes = 0;
    forEachJpegSegment(data, size, [&](const JpegSegment &segment) {
        if (segment.code == 0xDA) return false;  // the metadata comes before the first scan
        if (segment.code != 0xE1) return true;
        if (blocks.exif.empty() && startsWith(segment.payload, segment.length, kExifHeader)) {
            blocks.exif.assign(segment.payload + kExifHeader.size(), segment.payload + segment.length);
        } else if (blocks.xmp.empty() && startsWith(segment.payload, segment.length, kXmpHeader)) {
            blocks.xmp.assign(reinterpret_cast<const char *>(segment.payload) + kXmpHeader.size(), segment.length - kXmpHeader.size());
        } else if (startsWith(segment.payload, segment.length, kFlirHeader) && segment.length > 8) {
            // "FLIR\0", a version byte, this part's index, the last part's index.
            const int index = segment.payload[6];
            if (!flirParts.contains(index) && flirBytes + segment.length <= kMostFlirBytes) {
                flirParts[index].assign(segment.payload + 8, segment.payload + segment.length);
                flirBytes += segment.length;
            }
        }
        return true;
    });
    // The parts join in their order only when none is missing.
    int expected = 0;
    for (const auto &[index, part] : flirParts) {
        if (index != expected++) {
            blocks.flir.clear();
            break;
        }
        blocks.flir.insert(blocks.flir.end(), part.begin(), part.end());
    }
    return blocks;
}

std::vector<std::uint8_t> heifMetadata(heif_image_handle *handle, const char *type, const char *contentType) {
    heif_item_id ids[8];
    const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids, 8);
    for (int i = 0; i < count; ++i) {
        if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, ids[i]), contentType) != 0) continue;
        const std::size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
        if (size == 0 || size > kMostHeifMetadataBytes) continue;
        std::vector<std::uint8_t> block(size);
        if (heif_image_handle_get_metadata(handle, ids[i], block.data()).code == heif_error_Ok) return block;
    }
    return {};
}

PhotoMetadataBlocks heifBlocks(const std::uint8_t *data, std::size_t size) {
    PhotoMetadataBlocks blocks;
    HeifContextRef context(heif_context_alloc());
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok) return blocks;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return blocks;
    HeifHandleRef handle(primary);
    // A HEIF EXIF item starts with the offset of the TIFF header after its first four bytes.
    const std::vector<std::uint8_t> exif = heifMetadata(handle.get(), "Exif", nullptr);
    if (exif.size() > 4) {
        const std::uint32_t skip = std::uint32_t(exif[0]) << 24 | std::uint32_t(exif[1]) << 16 | std::uint32_t(exif[2]) << 8 | exif[3];
        if (skip < exif.size() - 4) blocks.exif.assign(exif.begin() + 4 + skip, exif.end());
    }
    const std::vector<std::uint8_t> xmp = heifMetadata(handle.get(), "mime", "application/rdf+xml");
    blocks.xmp.assign(xmp.begin(), xmp.end());
    return blocks;
}

// --- EXIF and maker notes, through the library that knows the makers' formats

// The library is asked one photo at a time: parts of it set themselves up
// on first use and are not known to be safe from two threads.
std::mutex &exivLock() {
    static std::mutex lock;
    return lock;
}

std::optional<Exiv2::ExifData> decodedExif(const std::vector<std::uint8_t> &tiff) {
    if (tiff.size() < 8 || tiff.size() > std::size_t(INT32_MAX)) return std::nullopt;
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    Exiv2::ExifData exif;
    try {
        if (Exiv2::ExifParser::decode(exif, tiff.data(), std::uint32_t(tiff.size())) == Exiv2::invalidByteOrder) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return exif;
}

bool has(const Exiv2::ExifData &exif, const char *key) {
    return std::any_of(exif.begin(), exif.end(), [&](const Exiv2::Exifdatum &datum) { return datum.key() == key; });
}

// An entry the maker note itself holds, not the library's note of where the
// maker note lies ("Exif.MakerNote.Offset", "ByteOrder").
bool isMakerNoteEntry(const Exiv2::Exifdatum &datum) {
    return Exiv2::ExifTags::isMakerGroup(datum.groupName()) && datum.groupName() != "MakerNote";
}

bool hasMakerNoteEntries(const Exiv2::ExifData &exif) {
    return std::any_of(exif.begin(), exif.end(), isMakerNoteEntry);
}

void writeValue(ByteBlock &block, std::size_t at, int bytes, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        block[at + std::size_t(i)] = std::uint8_t(value >> shift);
    }
}

std::uint32_t readValue(const std::uint8_t *at, int bytes, bool bigEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t(at[i]) << (bigEndian ? 8 * (bytes - 1 - i) : 8 * i);
    return value;
}

// The byte order a maker note is written in: the one its header names
// ("OLYMPUS\0II"), else the one in which its leading entry count fits
// it, else the block's.
bool makerNoteIsBigEndian(const std::uint8_t *note, std::size_t length, bool blockBig) {
    for (std::size_t at = 0; at + 2 <= std::min<std::size_t>(length, 16); ++at) {
        if (std::isalpha(note[at]) && note[at] == note[at + 1] && (note[at] == 'I' || note[at] == 'M') && at > 0 && note[at - 1] == 0)
            return note[at] == 'M';
    }
    auto fits = [&](bool big) {
        const std::uint32_t count = length >= 2 ? readValue(note, 2, big) : 0;
        return count > 0 && count <= 512 && 2 + 12 * std::size_t(count) <= length;
    };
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
    if (footerBig != big) return std::nullopt;
    return readValue(footer + 4, 4, big);
}

// The block as the maker-notes reader needs it to read the maker note: the
// library reads a maker note in the block's byte order and at the offsets
// it finds, but a program that rewrites the EXIF may write it in the other
// order than the camera (copying the maker note as it was) or move the
// note away from where its offsets count from. The view puts the maker note
// where its offsets are valid, and adds after everything a new first IFD,
// in the maker note's order, with the camera's maker and model and a
// pointer to a new EXIF IFD that holds the maker note alone. nullopt when
// the block's maker note needs no view, or there is none to read.
std::optional<ByteBlock> makerNoteView(const std::vector<std::uint8_t> &tiff) {
    ByteBlock block(tiff.begin(), tiff.end());
    const bool big = block[0] == 'M';
    TiffStructure structure(block, 0, big);
    const std::optional<TiffIfd> first = structure.firstIfd();
    if (!first) return std::nullopt;
    const std::optional<TiffIfd> exifIfd = structure.pointedIfd(*first, 0x8769);
    if (!exifIfd) return std::nullopt;
    const TiffEntry *makerNote = findEntry(*exifIfd, 0x927C);
    if (!makerNote || makerNote->valueLength == 0) return std::nullopt;

    struct Text {
        std::uint16_t tag;
        std::vector<std::uint8_t> bytes;  // NUL-terminated
    };
    std::vector<Text> texts;
    for (std::uint16_t tag : {std::uint16_t(0x010F), std::uint16_t(0x0110)}) {
        const TiffEntry *entry = findEntry(*first, tag);
        if (!entry || entry->valueLength == 0 || entry->type != std::uint16_t(TiffType::Ascii)) continue;
        Text text{tag, {block.begin() + std::ptrdiff_t(entry->valueAt), block.begin() + std::ptrdiff_t(entry->valueAt + entry->valueLength)}};
        text.bytes.push_back(0);
        texts.push_back(std::move(text));
    }

    const std::vector<std::uint8_t> note(block.begin() + std::ptrdiff_t(makerNote->valueAt),
                                         block.begin() + std::ptrdiff_t(makerNote->valueAt + makerNote->valueLength));
    const bool noteBig = makerNoteIsBigEndian(note.data(), note.size(), big);
    std::size_t noteAt = makerNote->valueAt;
    const bool canon = !texts.empty() && texts.front().tag == 0x010F && std::string_view(reinterpret_cast<const char *>(texts.front().bytes.data())).starts_with("Canon");
    if (canon) {
        if (const auto original = canonOriginalOffset(note.data(), note.size(), noteBig); original && *original <= kMostFlirBytes) noteAt = *original;
    }
    if (noteBig == big && noteAt == makerNote->valueAt) return std::nullopt;

    if (block.size() < noteAt + note.size()) block.resize(noteAt + note.size(), 0);
    std::copy(note.begin(), note.end(), block.begin() + std::ptrdiff_t(noteAt));
    if (block.size() % 2) block.push_back(0);
    const std::size_t firstAt = block.size();
    const std::size_t entryCount = texts.size() + 1;
    const std::size_t exifAt = firstAt + 2 + 12 * entryCount + 4;
    block.resize(exifAt + 2 + 12 + 4, 0);

    auto writeEntry = [&](std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        writeValue(block, at, 2, tag, noteBig);
        writeValue(block, at + 2, 2, type, noteBig);
        writeValue(block, at + 4, 4, count, noteBig);
        writeValue(block, at + 8, 4, value, noteBig);
    };
    writeValue(block, firstAt, 2, std::uint32_t(entryCount), noteBig);
    std::size_t entryAt = firstAt + 2;
    for (const Text &text : texts) {
        std::uint32_t value = 0;
        if (text.bytes.size() > 4) {
            value = std::uint32_t(block.size());
            block.insert(block.end(), text.bytes.begin(), text.bytes.end());
            if (block.size() % 2) block.push_back(0);
        }
        writeEntry(entryAt, text.tag, std::uint16_t(TiffType::Ascii), std::uint32_t(text.bytes.size()), value);
        if (text.bytes.size() <= 4) std::copy(text.bytes.begin(), text.bytes.end(), block.begin() + std::ptrdiff_t(entryAt + 8));
        entryAt += 12;
    }
    writeEntry(entryAt, 0x8769, std::uint16_t(TiffType::Long), 1, std::uint32_t(exifAt));
    writeValue(block, exifAt, 2, 1, noteBig);
    writeEntry(exifAt + 2, 0x927C, std::uint16_t(TiffType::Undefined), std::uint32_t(note.size()), std::uint32_t(noteAt));

    block[0] = block[1] = noteBig ? 'M' : 'I';
    writeValue(block, 2, 2, 42, noteBig);
    writeValue(block, 4, 4, std::uint32_t(firstAt), noteBig);
    return block;
}

// The EXIF with its maker note read where and in the byte order the camera wrote it.
std::optional<Exiv2::ExifData> exifWithMakerNote(const std::vector<std::uint8_t> &tiff) {
    std::optional<Exiv2::ExifData> exif = decodedExif(tiff);
    if (!exif || !has(*exif, "Exif.Photo.MakerNote")) return exif;
    const std::optional<ByteBlock> view = makerNoteView(tiff);
    if (!view) return exif;
    const std::optional<Exiv2::ExifData> makerNote = decodedExif(*view);
    if (!makerNote || !hasMakerNoteEntries(*makerNote)) return exif;
    Exiv2::ExifData combined;
    for (const Exiv2::Exifdatum &datum : *exif) {
        if (!isMakerNoteEntry(datum)) combined.add(datum);
    }
    for (const Exiv2::Exifdatum &datum : *makerNote) {
        if (isMakerNoteEntry(datum)) combined.add(datum);
    }
    return combined;
}

std::string trimmed(std::string text) {
    auto isBlank = [](unsigned char c) { return c == 0 || std::isspace(c); };
    while (!text.empty() && isBlank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    return text.substr(start);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A lens name a photographer could read: not an id the tables do not know
// ("(18249)"), a placeholder or a number.
bool isLensName(const std::string &name) {
    if (name.empty() || name.front() == '(') return false;
    const std::string lower = lowered(name);
    if (lower.starts_with("unknown") || lower == "n/a" || lower == "none" || lower == "----" || lower.starts_with("manual lens"))
        return false;
    return std::any_of(lower.begin(), lower.end(), [](unsigned char c) { return std::isalpha(c); });
}

std::optional<std::string> printed(const Exiv2::ExifData &exif, const char *key) {
    for (const Exiv2::Exifdatum &datum : exif) {
        if (datum.key() != key) continue;
        try {
            return trimmed(datum.print(&exif));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Where maker notes name the lens: the camera's own text first, then lens
// ids the library's tables turn into names.
constexpr const char *kMakerNoteLensKeys[] = {
    "Exif.Canon.LensModel",         "Exif.OlympusEq.LensModel",   "Exif.Panasonic.LensType",
    "Exif.CanonCs.LensType",        "Exif.NikonLd3.LensIDNumber", "Exif.NikonLd2.LensIDNumber",
    "Exif.NikonLd1.LensIDNumber",   "Exif.Pentax.LensType",       "Exif.PentaxDng.LensType",
    "Exif.Sony1.LensID",            "Exif.Sony2.LensID",          "Exif.SonyMinolta.LensID",
    "Exif.Minolta.LensID",          "Exif.OlympusEq.LensType",    "Exif.Samsung2.LensType",
    "Exif.Nikon3.Lens",
};

std::optional<std::string> makerNoteLens(const Exiv2::ExifData &exif) {
    for (const char *key : kMakerNoteLensKeys) {
        const std::optional<std::string> name = printed(exif, key);
        if (name && isLensName(*name)) return name;
    }
    return std::nullopt;
}

struct XmpName {
    const char *ns;
    const char *name;
};

constexpr XmpName kXmpLensNames[] = {
    {"http://ns.adobe.com/exif/1.0/aux/", "Lens"},
    {"http://cipa.jp/exif/1.0/", "LensModel"},
    {"http://ns.adobe.com/exif/1.0/", "LensModel"},
    {"http://ns.microsoft.com/photo/1.0/", "LensModel"},
};

std::optional<std::string> xmpLens(const std::string &packet) {
    for (const XmpName &property : kXmpLensNames) {
        const std::optional<std::string> name = xmpPropertyText(packet, property.ns, property.name);
        if (name && isLensName(trimmed(*name))) return trimmed(*name);
    }
    return std::nullopt;
}

// --- The date as shot

struct ShotAt {
    std::string dateTime;  // YYYY:MM:DD HH:MM:SS
    std::string subSeconds;
    std::string offset;  // +HH:MM
    const char *source = "";
};

bool digitsAt(std::string_view text, std::initializer_list<std::size_t> positions) {
    return std::all_of(positions.begin(), positions.end(), [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); });
}

// "YYYY:MM:DD HH:MM:SS" with every field a number (blanks mean no date).
bool isExifDate(std::string_view text) {
    return text.size() >= 19 && digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18});
}

// "+HH:MM" or "-HH:MM" (EXIF's form of a time zone).
std::optional<std::string> zoneOffset(std::string_view text) {
    if (text.size() >= 6 && (text[0] == '+' || text[0] == '-') && digitsAt(text, {1, 2, 4, 5}) && text[3] == ':')
        return std::string(text.substr(0, 6));
    if (text == "Z") return std::string("+00:00");
    return std::nullopt;
}

std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        digits += c;
    }
    return digits.substr(0, 9);
}

std::optional<ShotAt> exifShotAt(const Exiv2::ExifData &exif) {
    const std::optional<std::string> date = printed(exif, "Exif.Photo.DateTimeOriginal");
    if (!date || !isExifDate(*date)) return std::nullopt;
    ShotAt shot{date->substr(0, 19), {}, {}, "exif"};
    if (const auto sub = printed(exif, "Exif.Photo.SubSecTimeOriginal")) shot.subSeconds = digitsOnly(*sub);
    if (const auto offset = printed(exif, "Exif.Photo.OffsetTimeOriginal")) shot.offset = zoneOffset(*offset).value_or("");
    return shot;
}

// An XMP date, "YYYY-MM-DDTHH:MM[:SS[.s]][Z|+HH:MM]"; a date alone says no time.
std::optional<ShotAt> isoShotAt(std::string_view text, const char *source) {
    if (text.size() < 16 || !digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) || text[10] != 'T') return std::nullopt;
    ShotAt shot;
    shot.source = source;
    std::string seconds = "00";
    std::size_t rest = 16;
    if (rest < text.size() && text[rest] == ':' && digitsAt(text, {17, 18})) {
        seconds = std::string(text.substr(17, 2));
        rest = 19;
        if (rest < text.size() && text[rest] == '.') {
            shot.subSeconds = digitsOnly(text.substr(rest + 1));
            rest += 1 + shot.subSeconds.size();
            while (rest < text.size() && std::isdigit(static_cast<unsigned char>(text[rest]))) ++rest;
        }
    }
    shot.dateTime = std::string(text.substr(0, 4)) + ":" + std::string(text.substr(5, 2)) + ":" + std::string(text.substr(8, 2)) +
                    " " + std::string(text.substr(11, 2)) + ":" + std::string(text.substr(14, 2)) + ":" + seconds;
    if (rest < text.size()) shot.offset = zoneOffset(text.substr(rest)).value_or("");
    return shot;
}

constexpr XmpName kXmpDates[] = {
    {"http://ns.adobe.com/exif/1.0/", "DateTimeOriginal"},
    {"http://ns.adobe.com/photoshop/1.0/", "DateCreated"},
    {"http://ns.adobe.com/xap/1.0/", "CreateDate"},
};

std::optional<ShotAt> xmpShotAt(const std::string &packet) {
    for (const XmpName &property : kXmpDates) {
        if (const auto text = xmpPropertyText(packet, property.ns, property.name)) {
            if (auto shot = isoShotAt(trimmed(*text), "xmp")) return shot;
        }
    }
    return std::nullopt;
}

std::uint32_t readUnsigned(const std::vector<std::uint8_t> &data, std::size_t at, int bytes, bool bigEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t byte = data[at + std::size_t(i)];
        value |= bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
    }
    return value;
}

std::string twoDigits(int value) {
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

// The thermal camera's record: a directory of records after a 64-byte
// header, whose camera record holds the time of the shot as seconds since
// 1970 in UTC, milliseconds and the zone's minutes west of UTC.
std::optional<ShotAt> flirShotAt(const std::vector<std::uint8_t> &fff) {
    if (fff.size() < 0x40 || (std::memcmp(fff.data(), "FFF\0", 4) != 0 && std::memcmp(fff.data(), "AFF\0", 4) != 0)) return std::nullopt;
    // The header's version (100 to 199) tells its byte order.
    const std::uint32_t bigVersion = readUnsigned(fff, 0x14, 4, true);
    const bool big = bigVersion >= 100 && bigVersion < 200;
    const std::uint32_t directoryAt = readUnsigned(fff, 0x18, 4, big);
    const std::uint32_t entries = readUnsigned(fff, 0x1C, 4, big);
    constexpr std::size_t kEntrySize = 0x20;
    if (directoryAt > fff.size() || entries > (fff.size() - directoryAt) / kEntrySize) return std::nullopt;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = directoryAt + i * kEntrySize;
        if (readUnsigned(fff, entry, 2, big) != 0x20) continue;  // the camera record
        const std::uint32_t recordAt = readUnsigned(fff, entry + 0x0C, 4, big);
        const std::uint32_t length = readUnsigned(fff, entry + 0x10, 4, big);
        constexpr std::size_t kTimeAt = 0x384, kTimeLength = 10;
        if (recordAt > fff.size() || length > fff.size() - recordAt || length < kTimeAt + kTimeLength) return std::nullopt;
        // The record's own first word, 2, tells its byte order.
        const bool recordBig = readUnsigned(fff, recordAt, 2, true) == 2;
        const std::int64_t utcSeconds = readUnsigned(fff, recordAt + kTimeAt, 4, recordBig);
        const std::uint32_t milliseconds = readUnsigned(fff, recordAt + kTimeAt + 4, 4, recordBig) & 0xFFFF;
        const std::int16_t minutesWest = std::int16_t(readUnsigned(fff, recordAt + kTimeAt + 8, 2, recordBig));
        if (utcSeconds == 0 || milliseconds > 999 || minutesWest < -14 * 60 || minutesWest > 14 * 60) return std::nullopt;
        const std::int64_t local = utcSeconds - std::int64_t(minutesWest) * 60;
        // Days since 1970 to a civil date.
        const std::int64_t days = local / 86400, secondOfDay = local % 86400;
        const std::int64_t z = days + 719468, era = z / 146097, dayOfEra = z - era * 146097;
        const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
        const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
        const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        const int offsetMinutes = -minutesWest;
        ShotAt shot;
        shot.source = "flir";
        shot.dateTime = std::to_string(year) + ":" + twoDigits(month) + ":" + twoDigits(day) + " " + twoDigits(int(secondOfDay / 3600)) +
                        ":" + twoDigits(int(secondOfDay / 60 % 60)) + ":" + twoDigits(int(secondOfDay % 60));
        shot.subSeconds = std::to_string(1000 + milliseconds).substr(1);
        shot.offset = std::string(offsetMinutes < 0 ? "-" : "+") + twoDigits(std::abs(offsetMinutes) / 60) + ":" + twoDigits(std::abs(offsetMinutes) % 60);
        return shot;
    }
    return std::nullopt;
}

nlohmann::json shotAtJson(const ShotAt &shot) {
    nlohmann::json json = {{"dateTime", shot.dateTime}, {"source", shot.source}};
    if (!shot.subSeconds.empty()) json["subSeconds"] = shot.subSeconds;
    if (!shot.offset.empty()) json["offset"] = shot.offset;
    return json;
}

// --- The picture's size at the shot

constexpr std::pair<const char *, const char *> kSizeAsShotKeys[] = {
    {"Exif.CanonPi.ImageWidthAsShot", "Exif.CanonPi.ImageHeightAsShot"},
    {"Exif.Canon.AFCanonImageWidth", "Exif.Canon.AFCanonImageHeight"},
    {"Exif.Canon.AFImageWidth", "Exif.Canon.AFImageHeight"},
};

std::optional<long> integerOf(const Exiv2::ExifData &exif, const char *key) {
    for (const Exiv2::Exifdatum &datum : exif) {
        if (datum.key() == key && datum.count() > 0) return datum.toLong(0);
    }
    return std::nullopt;
}

}  // namespace

PhotoMetadataBlocks metadataBlocksOf(const std::uint8_t *data, std::size_t size) {
    if (!data || size < 4) return {};
    if (data[0] == 0xFF && data[1] == 0xD8) return jpegBlocks(data, size);
    if (size <= std::size_t(INT32_MAX) && isHeif(data, std::int32_t(size))) return heifBlocks(data, size);
    return {};
}

nlohmann::json cameraDetails(const PhotoMetadataBlocks &blocks) {
    nlohmann::json details = nlohmann::json::object();
    std::optional<ShotAt> shot;
    {
        std::lock_guard<std::mutex> hold(exivLock());
        if (const std::optional<Exiv2::ExifData> exif = exifWithMakerNote(blocks.exif)) {
            if (auto lens = makerNoteLens(*exif)) details["lens"] = *lens;
            shot = exifShotAt(*exif);
            for (const auto &[widthKey, heightKey] : kSizeAsShotKeys) {
                const auto width = integerOf(*exif, widthKey), height = integerOf(*exif, heightKey);
                if (width && height && *width > 0 && *height > 0 && *width <= 100000 && *height <= 100000) {
                    details["imageWidthAsShot"] = *width;
                    details["imageHeightAsShot"] = *height;
                    break;
                }
            }
        }
    }
    if (!blocks.xmp.empty()) {
        if (!details.contains("lens")) {
            if (auto lens = xmpLens(blocks.xmp)) details["lens"] = *lens;
        }
        const std::optional<ShotAt> xmpShot = xmpShotAt(blocks.xmp);
        if (!shot) {
            shot = xmpShot;
        } else if (shot->offset.empty() && xmpShot && xmpShot->dateTime == shot->dateTime) {
            // The same moment, which the XMP gives with its zone.
            shot->offset = xmpShot->offset;
        }
    }
    if (!shot && !blocks.flir.empty()) shot = flirShotAt(blocks.flir);
    if (shot) details["shotAt"] = shotAtJson(*shot);
    return details;
}

}  // namespace pixwork
