#include "location_fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pixwork {

namespace {

bool isLocationProperty(const std::string &name) {
    static const char *const kNames[] = {
        "photoshop:City", "photoshop:State", "photoshop:Country", "Iptc4xmpCore:Location", "Iptc4xmpCore:CountryCode",
        "Iptc4xmpExt:LocationCreated", "Iptc4xmpExt:LocationShown",
        // DJI drones write their position beside, not in, exif:GPS*.
        "drone-dji:GpsLatitude", "drone-dji:GpsLongitude", "drone-dji:AbsoluteAltitude", "drone-dji:RelativeAltitude"};
    if (name.starts_with("exif:GPS")) return true;
    for (const char *known : kNames) {
        if (name == known) return true;
    }
    return false;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '-' || c == '.';
}

std::string nameAt(const std::string &text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isNameChar(text[end])) ++end;
    return text.substr(at, end - at);
}

using PropertyTest = bool (*)(const std::string &name);

// Removes `name="..."` and `name='...'` attributes of the properties removed
// names from one start tag's text.
std::string withoutAttributes(const std::string &tag, PropertyTest removed) {
    std::string result;
    std::size_t at = 0;
    while (at < tag.size()) {
        const bool boundary = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        if (boundary && isNameChar(tag[at])) {
            const std::string name = nameAt(tag, at);
            std::size_t equals = at + name.size();
            while (equals < tag.size() && std::isspace(static_cast<unsigned char>(tag[equals]))) ++equals;
            if (equals + 1 < tag.size() && tag[equals] == '=' && removed(name)) {
                std::size_t quote = equals + 1;
                while (quote < tag.size() && std::isspace(static_cast<unsigned char>(tag[quote]))) ++quote;
                if (quote < tag.size() && (tag[quote] == '"' || tag[quote] == '\'')) {
                    const std::size_t close = tag.find(tag[quote], quote + 1);
                    if (close != std::string::npos) {
                        at = close + 1;
                        continue;
                    }
                }
            }
        }
        result += tag[at++];
    }
    return result;
}

// The XMP packet without the properties removed names, as attributes or as elements.
std::string xmpWithout(const std::string &xmp, PropertyTest removed) {
    std::string result;
    result.reserve(xmp.size());
    std::size_t at = 0;
    while (at < xmp.size()) {
        const std::size_t open = xmp.find('<', at);
        if (open == std::string::npos) {
            result.append(xmp, at, std::string::npos);
            break;
        }
        result.append(xmp, at, open - at);
        const std::size_t close = xmp.find('>', open);
        if (close == std::string::npos) {
            result.append(xmp, open, std::string::npos);
            break;
        }
        const std::string tag = xmp.substr(open, close + 1 - open);
        const std::string name = nameAt(xmp, open + 1);
        if (!name.empty() && removed(name)) {
            // An element: skipped whole, up to its end tag unless it is empty.
            const bool empty = close > open && xmp[close - 1] == '/';
            if (empty) {
                at = close + 1;
                continue;
            }
            const std::string endTag = "</" + name + ">";
            const std::size_t end = xmp.find(endTag, close + 1);
            if (end != std::string::npos) {
                at = end + endTag.size();
                continue;
            }
        }
        result +=
            tag.size() > 1 && tag[1] != '/' && tag[1] != '?' && tag[1] != '!' ? withoutAttributes(tag, removed) : tag;
        at = close + 1;
    }
    return result;
}

}  // namespace

std::string xmpWithoutLocation(const std::string &xmp) { return xmpWithout(xmp, isLocationProperty); }

std::string xmpWithoutExtendedXmpNote(const std::string &xmp) {
    return xmpWithout(xmp, [](const std::string &name) { return name == "xmpNote:HasExtendedXMP"; });
}

namespace {

constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // and its terminating zero
constexpr std::uint16_t kIptcResource = 0x0404, kIptcDigestResource = 0x0425;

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
        if (data[at] != 0x1C) break;  // padding after the last dataset
        if (at + 5 > length) return ok = false, out;
        std::size_t header = 5, size = bigEndian(data + at + 3, 2);
        if (size & 0x8000) {  // an extended dataset: the low bits count the length's bytes
            const std::size_t count = size & 0x7FFF;
            if (count == 0 || count > 4 || at + 5 + count > length) return ok = false, out;
            size = bigEndian(data + at + 5, int(count));
            header += count;
        }
        if (size > length - at - header) return ok = false, out;
        if (!isLocationDataset(data[at + 1], data[at + 2])) out.insert(out.end(), data + at, data + at + header + size);
        at += header + size;
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> iptcWithoutLocation(const std::uint8_t *block, std::size_t length) {
    const std::size_t headerLength = sizeof kPhotoshopHeader;
    if (length < headerLength || std::memcmp(block, kPhotoshopHeader, headerLength) != 0) return {};
    std::vector<std::uint8_t> out(block, block + headerLength);
    std::size_t at = headerLength;
    while (at < length) {
        if (length - at < 12 || std::memcmp(block + at, "8BIM", 4) != 0) return {};
        const std::uint16_t id = std::uint16_t(bigEndian(block + at + 4, 2));
        const std::size_t nameLength = block[at + 6];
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
            out.insert(out.end(), block + at, block + sizeAt);
            appendBigEndian(out, std::uint32_t(iim.size()), 4);
            out.insert(out.end(), iim.begin(), iim.end());
            if (iim.size() & 1) out.push_back(0);
        } else if (id != kIptcDigestResource) {
            out.insert(out.end(), block + at, block + std::min(next, length));
        }
        at = std::min(next, length);
    }
    return out;
}

}  // namespace pixwork
