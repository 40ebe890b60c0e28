/*
 * Builds HEIF grid files byte by byte for the tests, so that they can declare sizes and nesting an
 * encoder would not write. tileOf walks the boxes of a small encoded HEIC with child and takes out
 * its coded image and decoder configuration. tiledGrid then wraps that one tile in new boxes made
 * with box and fullBox, adding one grid item per level of depth. The item tables and the data must
 * be complete before the meta box is put together, because it stores the position and length of
 * each item's data in the finished file.
 */
#include "heif_files.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace heif_files {

namespace {

// Reads a big-endian number: the bytes 01 02 give 258. A count of 0 gives 0, which tileOf relies
// on for fields that iloc declares as zero bytes wide.
std::uint64_t readBig(const std::uint8_t *at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | at[i];
    return value;
}

// Writes the lowest count bytes, highest first, and drops what does not fit: 12288 in two bytes is
// 30 00, and a number above 65535 would lose its upper part.
void putBig(Bytes &out, std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Leaves out the terminating zero, so box and item types take exactly four bytes; a text that
// needs the zero gets it from the caller.
void putText(Bytes &out, const char *text) { out.insert(out.end(), text, text + std::strlen(text)); }

Bytes box(const char *type, const Bytes &body) {
    Bytes out;
    // The size field counts its own four bytes and the four of the type: a body of 12 bytes makes
    // a box of size 20.
    putBig(out, body.size() + 8, 4);
    putText(out, type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes fullBox(const char *type, int version, const Bytes &body) {
    Bytes withHeader;
    // The version sits in the top byte and the 24 flag bits stay zero, so version 2 is written as
    // 02 00 00 00.
    putBig(withHeader, std::uint32_t(version) << 24, 4);
    withHeader.insert(withHeader.end(), body.begin(), body.end());
    return box(type, withHeader);
}

// A view that owns nothing: it is valid only as long as the vector it points into lives unchanged.
struct Span {
    const std::uint8_t *data;
    std::size_t size;
};

// The first box of type inside span (its body), searching the given path.
Span child(Span span, const char *type, std::size_t skip = 0) {
    // Looks at sibling boxes only and does not descend, so callers chain one call per level. The
    // returned body has lost its 8 header bytes but still starts with version and flags when the
    // box is a full box.
    std::size_t at = skip;
    while (at + 8 <= span.size) {
        const std::size_t size = readBig(span.data + at, 4);
        // A size below 8 could not cover the header, and 0 would keep the loop in place for ever.
        // The subtraction cannot wrap, since the loop condition keeps at below span.size.
        if (size < 8 || size > span.size - at) break;
        if (std::memcmp(span.data + at + 4, type, 4) == 0) return {span.data + at + 8, size - 8};
        at += size;
    }
    throw std::runtime_error(std::string("no box ") + type);
}

struct Tile {
    Bytes hvcC;  // the whole property box
    Bytes data;  // the coded tile
};

// The coded image and its decoder configuration of a one-image HEIC.
Tile tileOf(const Bytes &heic) {
    const Span file{heic.data(), heic.size()};
    const Span meta = child(file, "meta");
    // meta is a full box, so its four bytes of version and flags are stepped over to reach the
    // first child; iprp and ipco are plain boxes and need no such step.
    const Span ipco = child(child({meta.data + 4, meta.size - 4}, "iprp"), "ipco");
    const Span hvcC = child(ipco, "hvcC");
    Tile tile;
    // child returned the body alone, so the header is put back; the result can go into the new
    // ipco as it is.
    tile.hvcC = box("hvcC", Bytes(hvcC.data, hvcC.data + hvcC.size));
    const Span iloc = child({meta.data + 4, meta.size - 4}, "iloc");
    const int version = iloc.data[0];
    const std::uint8_t *at = iloc.data + 4;
    // Each half byte gives the width of a field: 44 00 means four-byte offsets and lengths and no
    // base offset. The entries cannot be stepped through without these widths.
    const int offsetSize = at[0] >> 4, lengthSize = at[0] & 15, baseSize = at[1] >> 4;
    // The index width exists from version 1 on; in version 0 those four bits are reserved and must
    // not be read as a width.
    const int indexSize = version >= 1 ? at[1] & 15 : 0;
    at += 2;
    const int itemCount = int(readBig(at, version < 2 ? 2 : 4));
    at += version < 2 ? 2 : 4;
    for (int item = 0; item < itemCount; ++item) {
        at += version < 2 ? 2 : 4;  // item id
        if (version >= 1) at += 2;  // construction method
        at += 2;                    // data reference index
        const std::uint64_t base = readBig(at, baseSize);
        at += baseSize;
        const int extents = int(readBig(at, 2));
        at += 2;
        for (int extent = 0; extent < extents; ++extent) {
            at += indexSize;
            const std::uint64_t offset = readBig(at, offsetSize);
            at += offsetSize;
            const std::uint64_t length = readBig(at, lengthSize);
            at += lengthSize;
            // The pieces of an item are joined in their listed order, with offsets counted from
            // the start of the file.
            tile.data.insert(tile.data.end(), heic.begin() + long(base + offset),
                             heic.begin() + long(base + offset + length));
        }
        // Without this stop, the data of later items would be appended to the coded tile.
        if (!tile.data.empty()) break;  // the first item is the image
    }
    return tile;
}

}  // namespace

// With depth 3 the items are tile 1, tile grid 2 and the 1 x 1 grids 3 and 4, and 4 is the
// primary. Rows and columns must be 1 to 256, and width, height, item numbers and rows x columns
// must fit in 16 bits.
Bytes tiledGrid(int rows, int columns, int width, int height, int depth) {
    const Tile tile = tileOf(testing_support::heifFromJpeg(testing_support::makeJpeg(64, 64)));
    // Item 1 is the tile; items 2 ... depth + 1 the grids, the last the primary.
    const int gridCount = depth, itemCount = depth + 1, primary = itemCount;
    auto gridData = [](int gridRows, int gridColumns, int w, int h) {
        // Rows and columns are stored less one, so 192 becomes 191. The zero flags byte says that
        // width and height follow as 16-bit numbers.
        Bytes data = {0, 0, std::uint8_t(gridRows - 1), std::uint8_t(gridColumns - 1)};
        putBig(data, std::uint64_t(w), 2);
        putBig(data, std::uint64_t(h), 2);
        return data;
    };

    Bytes infeBoxes, dimgBoxes, ipmaBody, ilocBody, mdatBody;
    for (int item = 1; item <= itemCount; ++item) {
        Bytes infe;
        putBig(infe, std::uint64_t(item), 2);
        putBig(infe, 0, 2);
        putText(infe, item == 1 ? "hvc1" : "grid");
        infe.push_back(0);
        const Bytes entry = fullBox("infe", 2, infe);
        infeBoxes.insert(infeBoxes.end(), entry.begin(), entry.end());
    }
    for (int grid = 2; grid <= itemCount; ++grid) {
        Bytes dimg;
        putBig(dimg, std::uint64_t(grid), 2);
        const bool tileGrid = grid == 2;
        // The tile grid names item 1 once per cell: 192 x 192 makes 36864 references to data
        // stored once, so the file stays small however large its output is. A higher grid names
        // just the one below it.
        const int references = tileGrid ? rows * columns : 1;
        putBig(dimg, std::uint64_t(references), 2);
        for (int reference = 0; reference < references; ++reference) putBig(dimg, tileGrid ? 1 : grid - 1, 2);
        const Bytes entry = box("dimg", dimg);
        dimgBoxes.insert(dimgBoxes.end(), entry.begin(), entry.end());
    }
    // Properties: 1 hvcC, 2 the tile's size, 3 the grids' size.
    Bytes ipco = tile.hvcC;
    // The order counts: ipma refers to properties by their place in ipco, starting at 1.
    for (auto [w, h] : {std::pair{64, 64}, std::pair{width, height}}) {
        Bytes ispe;
        putBig(ispe, std::uint64_t(w), 4);
        putBig(ispe, std::uint64_t(h), 4);
        const Bytes property = fullBox("ispe", 0, ispe);
        ipco.insert(ipco.end(), property.begin(), property.end());
    }
    putBig(ipmaBody, std::uint64_t(itemCount), 4);
    for (int item = 1; item <= itemCount; ++item) {
        putBig(ipmaBody, std::uint64_t(item), 2);
        if (item == 1) {
            // Two properties: 0x81 is number 1 with the top bit marking it essential, since the
            // tile cannot be decoded without it, and 0x02 is the size.
            ipmaBody.insert(ipmaBody.end(), {2, 0x81, 0x02});
        } else {
            ipmaBody.insert(ipmaBody.end(), {1, 0x03});
        }
    }

    // The data: the tile, then each grid's description.
    std::vector<std::pair<std::size_t, std::size_t>> extents;  // offset in mdat's body, length
    // Entry item - 1 belongs to that item, so the tile has to go in first and the grids in rising
    // order.
    extents.push_back({0, tile.data.size()});
    mdatBody = tile.data;
    for (int grid = 2; grid <= itemCount; ++grid) {
        const Bytes data = grid == 2 ? gridData(rows, columns, width, height) : gridData(1, 1, width, height);
        extents.push_back({mdatBody.size(), data.size()});
        mdatBody.insert(mdatBody.end(), data.begin(), data.end());
    }

    // Every field has a fixed width, so the size of the result does not depend on the offset
    // passed in. That allows a first call with 0 just to measure it.
    auto buildMeta = [&](std::size_t mdatBodyOffset) {
        Bytes iloc = {0x44, 0x00};
        putBig(iloc, std::uint64_t(itemCount), 2);
        for (int item = 1; item <= itemCount; ++item) {
            putBig(iloc, std::uint64_t(item), 2);
            putBig(iloc, 0, 2);  // data reference: this file
            putBig(iloc, 1, 2);  // one extent
            putBig(iloc, mdatBodyOffset + extents[std::size_t(item - 1)].first, 4);
            putBig(iloc, extents[std::size_t(item - 1)].second, 4);
        }
        Bytes hdlr(4, 0);
        putText(hdlr, "pict");
        // Twelve reserved bytes and the terminator of an empty name.
        hdlr.resize(hdlr.size() + 13, 0);
        Bytes pitm;
        putBig(pitm, std::uint64_t(primary), 2);
        Bytes iinf;
        putBig(iinf, std::uint64_t(itemCount), 2);
        iinf.insert(iinf.end(), infeBoxes.begin(), infeBoxes.end());
        Bytes iprp = box("ipco", ipco);
        const Bytes ipma = fullBox("ipma", 0, ipmaBody);
        iprp.insert(iprp.end(), ipma.begin(), ipma.end());
        Bytes metaBody;
        for (const Bytes &part : {fullBox("hdlr", 0, hdlr), fullBox("pitm", 0, pitm), fullBox("iloc", 0, iloc),
                                  fullBox("iinf", 0, iinf), fullBox("iref", 0, dimgBoxes), box("iprp", iprp)}) {
            metaBody.insert(metaBody.end(), part.begin(), part.end());
        }
        return fullBox("meta", 0, metaBody);
    };
    Bytes ftypBody;
    putText(ftypBody, "heic");
    putBig(ftypBody, 0, 4);
    putText(ftypBody, "mif1heic");
    const Bytes ftyp = box("ftyp", ftypBody);
    const std::size_t metaSize = buildMeta(0).size();
    Bytes file = ftyp;
    // The data begins after ftyp, meta and the 8 header bytes of mdat: ftyp is 24 bytes here, so
    // the offset is 24 + metaSize + 8. Putting a box between them would make every iloc entry
    // wrong.
    const Bytes meta = buildMeta(ftyp.size() + metaSize + 8);
    file.insert(file.end(), meta.begin(), meta.end());
    const Bytes mdat = box("mdat", mdatBody);
    file.insert(file.end(), mdat.begin(), mdat.end());
    (void)gridCount;
    return file;
}

}  // namespace heif_files
