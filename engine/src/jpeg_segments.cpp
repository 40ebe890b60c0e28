/*
 * Walks the marker structure of a JPEG held in memory without decoding any pixels.
 * forEachJpegSegment does the walking and hands each segment to a callback; the quantization and
 * ICC functions are built as such callbacks that gather state in captured locals. Both depend on
 * segments arriving in file order, since a table may be redefined between scans and profile chunks
 * count only before the first one. Payload pointers lead into the caller's data and are valid only
 * as long as it is.
 */
#include "jpeg_segments.h"

#include <cstring>
#include <string_view>

namespace pixwork {

namespace {

constexpr std::uint8_t kStartOfScan = 0xDA, kEndOfImage = 0xD9;

bool isRestartMarker(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// The offset of the marker that ends the entropy-coded data from pos: an FF
// neither stuffed (FF 00) nor a restart marker.
std::size_t endOfEntropyData(const std::uint8_t *data, std::size_t size, std::size_t pos) {
    // The search stops one byte short of the end, so an FF it finds has a byte after it to read.
    while (pos + 1 < size) {
        const void *marker = std::memchr(data + pos, 0xFF, size - 1 - pos);
        if (!marker) return size;
        pos = std::size_t(static_cast<const std::uint8_t *>(marker) - data);
        const std::uint8_t next = data[pos + 1];
        if (next == 0x00 || isRestartMarker(next)) {
            pos += 2;
        } else if (next == 0xFF) {
            // Only one byte is skipped, because the second FF may itself begin the marker: in FF
            // FF D9 the offset returned is that of the second FF.
            ++pos;  // fill byte before a marker
        } else {
            return pos;
        }
    }
    return size;
}

}  // namespace

void forEachJpegSegment(const std::uint8_t *data, std::size_t size,
                        const std::function<bool(const JpegSegment &)> &visit) {
    // The first two bytes are taken to be SOI without being looked at; the caller vouches for
    // them.
    std::size_t pos = 2;  // after SOI
    while (pos + 1 < size) {
        if (data[pos] != 0xFF || data[pos + 1] == 0xFF) {
            ++pos;  // stray bytes or fill before a marker
            continue;
        }
        const std::uint8_t code = data[pos + 1];
        pos += 2;
        if (code == kEndOfImage) return;
        if (code == 0x00 || code == 0x01 || isRestartMarker(code)) continue;  // no length field
        if (pos + 2 > size) return;
        const std::size_t length = std::size_t(data[pos]) << 8 | data[pos + 1];
        // The length counts its own two bytes, so anything below 2 would wrap the payload length
        // passed to visit.
        if (length < 2 || pos + length > size) return;
        if (!visit({code, data + pos + 2, length - 2})) return;
        pos += length;
        // A scan's header is visited before its data is stepped over. The new position is either
        // the next marker's FF or size, which ends the loop.
        if (code == kStartOfScan) pos = endOfEntropyData(data, size, pos);
    }
}

// Plays the file's segments through in order: slots holds the tables as last defined, components
// the frame's list, and latched the copy each component took at its first scan. Later changes to a
// slot leave that copy alone.
std::vector<std::optional<QuantizationSteps>> quantizationTablesInUse(const std::uint8_t *data, std::size_t size) {
    struct FrameComponent {
        std::uint8_t id = 0, slot = 0;
    };
    std::vector<FrameComponent> components;
    std::vector<std::optional<QuantizationSteps>> latched;
    std::array<std::optional<QuantizationSteps>, 4> slots;

    auto readTables = [&](const JpegSegment &segment) {
        std::size_t pos = 0;
        while (pos < segment.length) {
            // As libjpeg reads it: any precision but 0 is 16-bit.
            const int precision = segment.payload[pos] >> 4, slot = segment.payload[pos] & 15;
            const std::size_t bytes = precision == 0 ? 64 : 128;
            // Tables read earlier in the same segment stay in their slots.
            if (slot > 3 || pos + 1 + bytes > segment.length) return;  // the decoder refuses it
            QuantizationSteps steps{};
            for (std::size_t k = 0; k < 64; ++k) {
                const std::uint8_t *value = segment.payload + pos + 1 + (precision == 0 ? k : 2 * k);
                steps[k] = precision == 0 ? value[0] : std::uint16_t(value[0] << 8 | value[1]);
            }
            slots[std::size_t(slot)] = steps;
            pos += 1 + bytes;
        }
    };
    auto readFrame = [&](const JpegSegment &segment) {
        // Only the first frame header that yields components counts. Byte 5 is their number, after
        // precision (1), height (2) and width (2).
        if (!components.empty() || segment.length < 6) return;
        const std::size_t count = segment.payload[5];
        // Each entry is three bytes: id, sampling factors, table slot. A list cut short ends at
        // its last complete entry, so the first one needs a payload of at least 9 bytes.
        for (std::size_t c = 0; c < count && 6 + 3 * c + 2 < segment.length; ++c) {
            components.push_back({segment.payload[6 + 3 * c], segment.payload[6 + 3 * c + 2]});
        }
        latched.assign(components.size(), std::nullopt);
    };
    // Each of the scan's entries names the first component of that id the
    // scan has not named yet, as libjpeg binds them.
    auto readScan = [&](const JpegSegment &segment) {
        if (segment.length < 1) return;
        const std::size_t count = segment.payload[0];
        std::vector<bool> inScan(components.size(), false);
        for (std::size_t s = 0; s < count && 1 + 2 * s < segment.length; ++s) {
            const std::uint8_t id = segment.payload[1 + 2 * s];
            for (std::size_t ci = 0; ci < components.size(); ++ci) {
                // With two components of id 1, a scan naming 1 twice binds the first and then the
                // second.
                if (components[ci].id != id || inScan[ci]) continue;
                inScan[ci] = true;
                // If the slot is still undefined the entry stays empty, and a later scan naming
                // the component tries again.
                if (!latched[ci] && components[ci].slot < slots.size()) latched[ci] = slots[components[ci].slot];
                break;
            }
        }
    };
    forEachJpegSegment(data, size, [&](const JpegSegment &segment) {
        if (segment.code == 0xDB) {
            readTables(segment);
        } else if (segment.code >= 0xC0 && segment.code <= 0xCF && segment.code != 0xC4 && segment.code != 0xC8 &&
                   segment.code != 0xCC) {
            // C4, C8 and CC lie within the range of frame header codes but are not frame headers,
            // hence their exclusion above.
            readFrame(segment);
        } else if (segment.code == kStartOfScan) {
            readScan(segment);
        }
        // The walk goes on past the first scan, since a component may first appear in a later one.
        return true;
    });
    return latched;
}

bool iccProfileReassembles(const std::uint8_t *data, std::size_t size) {
    constexpr std::string_view kSignature{"ICC_PROFILE\0", 12};
    constexpr std::size_t kChunkHeader = 14;  // the signature, the chunk's number and the count
    constexpr int kMostChunks = 100;
    struct Chunk {
        const std::uint8_t *bytes = nullptr;
        std::size_t length = 0;
    };
    // 256 entries let a chunk's number, a single byte, index the array whatever its value; entry 0
    // stays empty.
    std::array<std::optional<Chunk>, 256> chunks;  // by number
    int count = 0, seen = 0;
    bool numbered = true;
    forEachJpegSegment(data, size, [&](const JpegSegment &segment) {
        if (segment.code == kStartOfScan) return false;
        if (segment.code != 0xE2 || segment.length < kChunkHeader ||
            std::memcmp(segment.payload, kSignature.data(), kSignature.size()) != 0)
            return true;
        const int number = segment.payload[12], total = segment.payload[13];
        // The first chunk sets the count that the later ones must repeat.
        if (count == 0) count = total;
        // libvips joins at most 100 chunks, each with data.
        if (total == 0 || total > kMostChunks || total != count || number == 0 || number > total ||
            chunks[std::size_t(number)] || segment.length == kChunkHeader) {
            numbered = false;
            return false;
        }
        chunks[std::size_t(number)] = Chunk{segment.payload + kChunkHeader, segment.length - kChunkHeader};
        ++seen;
        return true;
    });
    // Numbers are distinct and lie within 1 to count, so an equal tally means none is absent.
    // Chunks 1 and 3 of 3 give seen 2 and fail here.
    if (!numbered || seen != count) return false;
    if (count == 0) return true;
    // The profile's header, at the start of chunk 1, states its whole size and signature.
    std::size_t whole = 0;
    for (int number = 1; number <= count; ++number) whole += chunks[std::size_t(number)]->length;
    const Chunk &first = *chunks[1];
    // Bytes 0 to 3 and 36 to 39 are read below, so the first chunk must hold at least 40.
    if (first.length < 40) return false;
    // The casts come before the shifts because a byte promoted to int could overflow when shifted
    // by 24.
    const std::size_t stated = std::size_t(first.bytes[0]) << 24 | std::size_t(first.bytes[1]) << 16 |
                               std::size_t(first.bytes[2]) << 8 | first.bytes[3];
    return stated == whole && std::memcmp(first.bytes + 36, "acsp", 4) == 0;
}

}  // namespace pixwork
