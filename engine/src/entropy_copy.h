#pragma once
// The fastest lossless frame of a baseline JPEG: the photo's entropy-coded
// data is copied as it is and the frame's blocks are Huffman-coded after it
// with the photo's own tables, continuing its DC prediction. The photo's scan
// is walked once, without keeping its coefficients, to find where its last
// block ends and what its last DC values are.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pixwork {

struct ScanComponent {
    int h = 1, v = 1;  // blocks per MCU across and down (1 x 1 in a one-component scan)
    const JHUFF_TBL *dc = nullptr;
    const JHUFF_TBL *ac = nullptr;
};

// One sequential Huffman scan holding every component, without restarts.
struct BaselineScan {
    std::vector<ScanComponent> components;
    std::size_t mcus = 0;  // in the photo's scan
};

// Where the photo's scan ends.
struct ScanEnd {
    std::size_t wholeBytes = 0;    // raw bytes of entropy-coded data, all of whose bits are the photo's
    std::uint8_t partialByte = 0;  // the photo's bits of the next byte, at its top
    int partialBits = 0;
    std::array<int, 4> lastDc{};  // per component of the scan
};

// Whether libjpeg would decode with the table: no more codes of a length
// than the shorter codes leave room for, no code of all one bits, and, in a
// DC table, no symbol above 15.
bool isSoundHuffmanTable(const JHUFF_TBL &table, bool dc);

// Walks the scan's blocks from data[start]; nothing when a table is not
// sound or the data does not hold exactly the blocks followed by the end of
// the image (another scan, a damaged body, bytes before the end marker).
std::optional<ScanEnd> walkBaselineScan(const std::uint8_t *data, std::size_t size, std::size_t start,
                                        const BaselineScan &scan);

// Appends Huffman-coded blocks to a JPEG's entropy-coded data (with byte
// stuffing), after the bits the photo's scan left in its last byte.
class HuffmanBlockWriter {
public:
    HuffmanBlockWriter(std::vector<std::uint8_t> &out, const ScanEnd &end);

    // Codes a block (coefficients in natural order) with the tables;
    // lastDc is the component's DC prediction, updated. False when a table
    // lacks a symbol the block needs.
    bool block(const JCOEF *coefficients, int &lastDc, const JHUFF_TBL &dc, const JHUFF_TBL &ac);

    // Pads the last byte with one bits.
    void finish();

private:
    struct Codes {
        std::array<std::uint16_t, 256> code{};
        std::array<std::uint8_t, 256> length{};
    };
    const Codes &codesOf(const JHUFF_TBL &table);
    void put(std::uint32_t bits, int count);

    std::vector<std::uint8_t> &_out;
    std::uint64_t _accumulator = 0;
    int _count = 0;
    std::vector<std::pair<const JHUFF_TBL *, std::unique_ptr<Codes>>> _codes;  // stable while more are added
};

}  // namespace pixwork
