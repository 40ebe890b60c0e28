/*
 * Rebuilds a Photoshop resource block so that it holds only IPTC data, with the location datasets
 * taken out. iptcWithoutLocation walks the resources and passes the payload of each IPTC one to
 * iimWithoutLocation, which copies the datasets to be kept byte for byte. The resource's size is
 * then written anew to match. Damage met at either level empties the whole result, so a
 * half-cleaned block is not returned.
 */
#include "location_fields.h"

#include <algorithm>
#include <cstring>

namespace pixwork {

namespace {

constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // and its terminating zero
constexpr std::uint16_t kIptcResource = 0x0404;

std::uint32_t bigEndian(const std::uint8_t *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

void appendBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Record 2: content location code and name (26, 27), city (90), sublocation
// (92), province or state (95), country code and name (100, 101).
bool isLocationDataset(std::uint8_t record, std::uint8_t dataset) {
    if (record != 2) return false;
    for (const std::uint8_t location : {26, 27, 90, 92, 95, 100, 101}) {
        if (dataset == location) return true;
    }
    return false;
}

// IIM datasets without the location ones; empty (and ok false) when damaged.
std::vector<std::uint8_t> iimWithoutLocation(const std::uint8_t *data, std::size_t length, bool &ok) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < length) {
        // Leaves ok true: what follows the last dataset is dropped, not treated as damage.
        if (data[at] != 0x1C) break;  // padding after the last dataset
        if (at + 5 > length) return ok = false, out;
        std::size_t header = 5, size = bigEndian(data + at + 3, 2);
        // A size field of 80 04 means four length bytes follow, making the header 9 bytes long.
        if (size & 0x8000) {  // an extended dataset: the low bits count the length's bytes
            const std::size_t count = size & 0x7FFF;
            if (count == 0 || count > 4 || at + 5 + count > length) return ok = false, out;
            size = bigEndian(data + at + 5, int(count));
            header += count;
        }
        // The checks above ensure the header fits, so the subtraction cannot wrap.
        if (size > length - at - header) return ok = false, out;
        if (!isLocationDataset(data[at + 1], data[at + 2])) out.insert(out.end(), data + at, data + at + header + size);
        at += header + size;
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> iptcWithoutLocation(const std::uint8_t *block, std::size_t length) {
    // sizeof counts the terminating zero, so the comparison covers 14 bytes.
    const std::size_t headerLength = sizeof kPhotoshopHeader;
    if (length < headerLength || std::memcmp(block, kPhotoshopHeader, headerLength) != 0) return {};
    std::vector<std::uint8_t> out(block, block + headerLength);
    std::size_t at = headerLength;
    while (at < length) {
        // The shortest resource is 12 bytes: signature 4, id 2, an empty name's field 2, size 4.
        if (length - at < 12 || std::memcmp(block + at, "8BIM", 4) != 0) return {};
        const std::uint16_t id = std::uint16_t(bigEndian(block + at + 4, 2));
        const std::size_t nameLength = block[at + 6];
        // An empty name takes 2 bytes, a name of 3 takes 4, and a name of 4 takes 6.
        const std::size_t nameField = (nameLength + 2) & ~std::size_t(1);  // length byte, name, padding to even
        const std::size_t sizeAt = at + 6 + nameField;
        if (sizeAt + 4 > length) return {};
        const std::size_t size = bigEndian(block + sizeAt, 4);
        const std::size_t dataAt = sizeAt + 4;
        if (size > length - dataAt) return {};
        const std::size_t next = dataAt + size + (size & 1);
        if (id == kIptcResource) {
            bool ok = true;
            std::vector<std::uint8_t> iim = iimWithoutLocation(block + dataAt, size, ok);
            if (!ok) return {};
            // Signature, id and name are copied as they stand; only the size and data after them
            // change.
            out.insert(out.end(), block + at, block + sizeAt);
            appendBigEndian(out, std::uint32_t(iim.size()), 4);
            out.insert(out.end(), iim.begin(), iim.end());
            // The padding byte is not counted in the size written above.
            if (iim.size() & 1) out.push_back(0);
        }
        // When the last resource has odd data and no padding byte, next lies one past the end; the
        // clamp lets the block end there normally.
        at = std::min(next, length);
    }
    // Nothing was added, so there was no IPTC resource. One whose datasets were all removed still
    // counts, with a size of 0.
    if (out.size() == headerLength) return {};
    return out;
}

}  // namespace pixwork
