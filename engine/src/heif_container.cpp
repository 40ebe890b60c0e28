/*
 * Vets a HEIF file held in memory and reports its primary image's size and whether it holds a
 * rotation or mirroring property. The box structure is walked here first, so that derived images
 * are held to their limits before libheif parses the file. Item types, inputs and pixel counts sit
 * in separate boxes, so they are gathered into one ItemStructure and judged together afterwards.
 * Damage met on the walk is collected in a shared flag, and refusals leave as EngineError with the
 * Load step.
 */
#include "heif_container.h"

#include <libheif/heif.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine_error.h"
#include "heif_handles.h"

namespace pixwork {

namespace {

// Does no bounds check, so callers must know that count bytes are there. The result holds four
// bytes at most; 00 00 01 02 gives 258.
std::uint32_t bigEndian(const std::uint8_t *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// A bounded view of bytes that every read checks; a read past the end marks it failed.
struct Reader {
    // at never passes size, so size - at cannot wrap below zero. Once failed is set it stays set
    // and later reads give 0, which lets a caller read several fields and test once.
    const std::uint8_t *data;
    std::size_t size, at = 0;
    bool failed = false;

    std::uint32_t read(int count) {
        if (failed || size - at < std::size_t(count)) {
            failed = true;
            return 0;
        }
        const std::uint32_t value = bigEndian(data + at, count);
        at += std::size_t(count);
        return value;
    }
    bool skip(std::size_t count) {
        if (failed || size - at < count) return !(failed = true);
        at += count;
        return true;
    }
};

// body points past the header into the caller's buffer and owns nothing, so a Box is usable only
// while that buffer lives.
struct Box {
    std::string type;
    const std::uint8_t *body;
    std::size_t size;
};

// The boxes in bytes, in order; malformed when a box runs past the end.
std::vector<Box> boxesIn(const std::uint8_t *data, std::size_t size, bool &malformed) {
    std::vector<Box> boxes;
    std::size_t at = 0;
    // Fewer than eight bytes left cannot hold a box header; they end the walk without counting as
    // damage.
    while (size - at >= 8) {
        std::uint64_t boxSize = bigEndian(data + at, 4);
        std::size_t header = 8;
        // A size of 1 announces a 64-bit size after the type, making the header 16 bytes; a size
        // of 0 means the box runs to the end of its parent.
        if (boxSize == 1) {
            if (size - at < 16) return malformed = true, boxes;
            boxSize = std::uint64_t(bigEndian(data + at + 8, 4)) << 32 | bigEndian(data + at + 12, 4);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - at;
        }
        // The lower bound keeps the body length from wrapping and moves the walk on by at least
        // eight bytes each time. Comparing with size - at avoids a sum that a huge 64-bit size
        // could overflow.
        if (boxSize < header || boxSize > size - at) return malformed = true, boxes;
        boxes.push_back({std::string(reinterpret_cast<const char *>(data + at + 4), 4), data + at + header,
                         std::size_t(boxSize) - header});
        at += std::size_t(boxSize);
    }
    return boxes;
}

// Gives the first match, or null. The pointer leads into boxes, so that vector must outlive it.
const Box *find(const std::vector<Box> &boxes, const char *type) {
    for (const Box &box : boxes) {
        if (box.type == type) return &box;
    }
    return nullptr;
}

// The children of a full box (after its version and flags).
std::vector<Box> fullBoxChildren(const Box &box, std::size_t skip, bool &malformed) {
    // skip counts the bytes between the flags and the first child, such as the entry count of
    // "iinf".
    if (box.size < 4 + skip) return malformed = true, std::vector<Box>{};
    return boxesIn(box.body + 4 + skip, box.size - 4 - skip, malformed);
}

// The maps are filled independently, so an item may be in one and absent from another; lookups
// must allow for that.
struct ItemStructure {
    std::map<std::uint32_t, std::string> types;                   // item -> item type
    std::map<std::uint32_t, std::vector<std::uint32_t>> derived;  // item -> its "dimg" inputs
    std::map<std::uint32_t, std::int64_t> pixels;                 // item -> width x height of its "ispe"
};

void readItemTypes(const Box &iinf, ItemStructure &items, bool &malformed) {
    if (iinf.size < 4) return void(malformed = true);
    // Only the width of the entry count matters, as the entries are found by walking the boxes.
    const bool wideCount = iinf.body[0] != 0;
    for (const Box &infe : fullBoxChildren(iinf, wideCount ? 4 : 2, malformed)) {
        if (infe.type != "infe" || infe.size < 4) continue;
        const int version = infe.body[0];
        // Entries before version 2 carry no four-character item type.
        if (version < 2) continue;
        Reader reader{infe.body + 4, infe.size - 4};
        const std::uint32_t id = reader.read(version == 2 ? 2 : 4);
        reader.skip(2);  // item_protection_index
        // One test covers the id and both skips because a failure sticks. In version 2 the id
        // takes bytes 0-1, protection 2-3 and the type 4-7, so at is then 8 and the type starts at
        // at - 4.
        if (!reader.skip(4)) return void(malformed = true);
        items.types[id] = std::string(reinterpret_cast<const char *>(reader.data + reader.at - 4), 4);
    }
}

void readDerivations(const Box &iref, ItemStructure &items, bool &malformed) {
    if (iref.size < 4) return void(malformed = true);
    const int idBytes = iref.body[0] == 0 ? 2 : 4;
    for (const Box &reference : fullBoxChildren(iref, 0, malformed)) {
        if (reference.type != "dimg") continue;
        Reader reader{reference.body, reference.size};
        const std::uint32_t from = reader.read(idBytes);
        const std::uint32_t count = reader.read(2);
        // Several references from the same item add to one list, so the limits apply to their sum.
        std::vector<std::uint32_t> &inputs = items.derived[from];
        // Stopping at the first failed read keeps a false count from growing the list beyond what
        // the box holds.
        for (std::uint32_t i = 0; i < count && !reader.failed; ++i) inputs.push_back(reader.read(idBytes));
        if (reader.failed) return void(malformed = true);
    }
}

void readImageSizes(const Box &iprp, ItemStructure &items, bool &malformed) {
    const std::vector<Box> children = boxesIn(iprp.body, iprp.size, malformed);
    const Box *ipco = find(children, "ipco");
    if (!ipco) return;
    // Associations refer to properties by position, so boxes of other types must stay in this
    // list.
    const std::vector<Box> properties = boxesIn(ipco->body, ipco->size, malformed);
    for (const Box &ipma : children) {
        if (ipma.type != "ipma" || ipma.size < 4) continue;
        const int version = ipma.body[0];
        const bool wideIndex = (ipma.body[3] & 1) != 0;
        Reader reader{ipma.body + 4, ipma.size - 4};
        const std::uint32_t entries = reader.read(4);
        for (std::uint32_t entry = 0; entry < entries && !reader.failed; ++entry) {
            const std::uint32_t item = reader.read(version < 1 ? 2 : 4);
            const std::uint32_t associations = reader.read(1);
            for (std::uint32_t a = 0; a < associations && !reader.failed; ++a) {
                // The top bit is a flag and not part of the index: a one-byte 0x82 gives 2, which
                // is properties[1].
                const std::uint32_t index = reader.read(wideIndex ? 2 : 1) & (wideIndex ? 0x7FFF : 0x7F);
                // Index 0 means no property, as numbering starts at 1.
                if (index == 0 || index > properties.size()) continue;
                const Box &property = properties[index - 1];
                // The body holds four bytes of version and flags, then width and height of four
                // bytes each.
                if (property.type != "ispe" || property.size < 12) continue;
                items.pixels[item] =
                    std::int64_t(bigEndian(property.body + 4, 4)) * std::int64_t(bigEndian(property.body + 8, 4));
            }
        }
        if (reader.failed) malformed = true;
    }
}

bool isDerivedType(const std::string &type) { return type == "grid" || type == "iovl" || type == "iden"; }

void refuse(const std::string &reason) { throw EngineError(FailureStep::Load, reason); }

// The derived images of the file's "meta" box must be made of coded images
// only, and a grid's tiles must stay within the limits.
void checkDerivedImages(const std::uint8_t *data, std::size_t size) {
    bool malformed = false;
    const std::vector<Box> top = boxesIn(data, size, malformed);
    const Box *meta = find(top, "meta");
    if (!meta) return;  // libheif names what is missing
    const std::vector<Box> children = fullBoxChildren(*meta, 0, malformed);
    ItemStructure items;
    if (const Box *iinf = find(children, "iinf")) readItemTypes(*iinf, items, malformed);
    if (const Box *iref = find(children, "iref")) readDerivations(*iref, items, malformed);
    if (const Box *iprp = find(children, "iprp")) readImageSizes(*iprp, items, malformed);
    // Tested before the limits, because lists cut short by damage would count too few tiles or
    // pixels.
    if (malformed) refuse("the HEIF container is damaged");
    for (const auto &[item, inputs] : items.derived) {
        if (inputs.size() > std::size_t(kMostGridTiles)) {
            refuse("a HEIF grid of " + std::to_string(inputs.size()) + " tiles exceeds the limit of " +
                   std::to_string(kMostGridTiles));
        }
        std::int64_t pixels = 0;
        for (std::uint32_t input : inputs) {
            const auto type = items.types.find(input);
            // A grid of coded tiles passes, but one input that is itself a "grid", "iovl" or
            // "iden" refuses the file, so derivations stay one level deep.
            if (type != items.types.end() && isDerivedType(type->second)) {
                refuse("a HEIF derived image is built of other derived images");
            }
            const auto tile = items.pixels.find(input);
            // An input listed twice counts twice, and one without a known size adds nothing.
            if (tile != items.pixels.end()) pixels += tile->second;
            if (pixels > kMaxHeifPixels) {
                refuse("the tiles of a HEIF grid exceed the limit of " + std::to_string(kMaxHeifPixels) + " pixels");
            }
        }
    }
}


// True when the "meta" box holds a rotation ("irot") or mirroring ("imir") property.
bool hasContainerTransform(const std::uint8_t *data, std::size_t size) {
    // The flag goes unread here: checkedHeifHeader calls this after checkDerivedImages, which has
    // walked the same boxes and refused damage.
    bool malformed = false;
    const std::vector<Box> top = boxesIn(data, size, malformed);
    const Box *meta = find(top, "meta");
    if (!meta) return false;
    const std::vector<Box> children = fullBoxChildren(*meta, 0, malformed);
    const Box *iprp = find(children, "iprp");
    if (!iprp) return false;
    const std::vector<Box> properties = boxesIn(iprp->body, iprp->size, malformed);
    const Box *ipco = find(properties, "ipco");
    if (!ipco) return false;
    // Looks at the property list alone, without following which item a property belongs to.
    for (const Box &property : boxesIn(ipco->body, ipco->size, malformed)) {
        if (property.type == "irot" || property.type == "imir") return true;
    }
    return false;
}

}  // namespace

bool isHeif(const std::uint8_t *data, std::int32_t size) {
    // Bytes 4-7 must be "ftyp" and bytes 8-11 the major brand, hence the minimum of 12. Compatible
    // brands further on are not consulted.
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    static const char *const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "heif"};
    for (const char *brand : kBrands) {
        if (std::memcmp(data + 8, brand, 4) == 0) return true;
    }
    return false;
}

HeifHeader checkedHeifHeader(const std::uint8_t *data, std::int32_t size) {
    // Also rules out null and negative sizes, which the casts to size_t below rely on.
    if (!isHeif(data, size)) refuse("not a HEIF image");
    checkDerivedImages(data, std::size_t(size));
    HeifContextRef context(heif_context_alloc());
    if (!context) throw std::bad_alloc();
    // Set before reading, so that the limit is in force while libheif parses.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, std::size_t(size), nullptr);
    if (error.code != heif_error_Ok) refuse(std::string("the HEIF container cannot be read: ") + error.message);
    heif_image_handle *primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    // Takes ownership before the error is tested, so the handle is released even when refuse
    // throws.
    HeifHandleRef handle(primary);
    if (error.code != heif_error_Ok || !handle) {
        refuse(std::string("the HEIF photo has no readable primary image: ") + error.message);
    }
    HeifHeader header;
    header.width = heif_image_handle_get_width(handle.get());
    header.height = heif_image_handle_get_height(handle.get());
    if (header.width < 1 || header.height < 1) refuse("the HEIF photo has no size");
    // Widened first, since the product of two int sides can exceed an int.
    if (std::int64_t(header.width) * header.height > kMaxHeifPixels) {
        refuse("a HEIF photo of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
               " pixels exceeds the limit of " + std::to_string(kMaxHeifPixels) + " pixels");
    }
    header.containerTransform = hasContainerTransform(data, std::size_t(size));
    return header;
}

}  // namespace pixwork
