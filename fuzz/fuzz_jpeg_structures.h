#pragma once
// Small JPEG files made with libjpeg in every structure the lossless frame
// reads (any sampling libjpeg accepts, sequential, non-interleaved or
// progressive, restarts, optimized tables, any orientation), then edited
// where decoders have tripped: quantization tables rewritten with 16-bit
// steps, Huffman code counts made over-full, scan headers changed, bytes
// inserted into a scan.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz_input.h"
#include "libjpeg_files.h"

namespace fuzz_jpeg {

// A file of the input's choosing among every structure libjpeg writes.
inline std::vector<uint8_t> compress(FuzzInput &input) {
    const int width = 1 + input.take(200), height = 1 + input.take(200);
    jpeg_test_files::JpegOptions options;
    // Luma sampling 1 to 4 each way, at most 10 blocks an MCU with chroma 1x1.
    options.lumaH = 1 + input.take(4), options.lumaV = 1 + input.take(4);
    while (options.lumaH * options.lumaV + 2 > 10) options.lumaV > 1 ? --options.lumaV : --options.lumaH;
    options.grey = input.take(4) == 0;
    options.quality = 1 + input.take(100);
    options.optimize = input.take(2) == 1;
    options.restartRows = input.take(3);
    const int32_t scans = input.take(3);
    options.progressive = scans == 1;
    options.nonInterleaved = scans == 2;
    try {
        return jpeg_test_files::makeJpeg(width, height, options, input.take(9));
    } catch (const std::runtime_error &) {
        return {};
    }
}

// The offsets of the segments with this code before the first scan's data.
inline std::vector<size_t> headerSegments(const std::vector<uint8_t> &jpeg, uint8_t code) {
    std::vector<size_t> offsets;
    for (size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF;) {
        if (jpeg[pos + 1] == code) offsets.push_back(pos);
        if (jpeg[pos + 1] == 0xDA) break;
        pos += 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    }
    return offsets;
}

// The first 8-bit DQT rewritten with 16-bit steps, one of them changed to a
// step libjpeg's encoder cannot divide by, a zero, or a coarse DC.
inline void widenQuantization(FuzzInput &input, std::vector<uint8_t> &jpeg) {
    const std::vector<size_t> tables = headerSegments(jpeg, 0xDB);
    if (tables.empty()) return;
    const size_t at = tables[size_t(input.take(int32_t(tables.size())))];
    if (at + 5 + 64 > jpeg.size() || (jpeg[at + 4] >> 4) != 0) return;
    static constexpr uint16_t kSteps[] = {0, 1, 255, 256, 960, 2100, 4095, 8191, 8192, 9000, 16384, 24576, 65535};
    const uint16_t step = kSteps[input.take(int32_t(sizeof kSteps / sizeof kSteps[0]))];
    const size_t position = size_t(input.take(64));
    const int precision = 1 + input.take(15);  // libjpeg reads any but 0 as 16-bit
    std::vector<uint8_t> wide = {0xFF, 0xDB, 0, 2 + 1 + 128, uint8_t(precision << 4 | (jpeg[at + 4] & 15))};
    for (size_t k = 0; k < 64; ++k) {
        const uint16_t value = k == position ? step : jpeg[at + 5 + k];
        wide.push_back(uint8_t(value >> 8));
        wide.push_back(uint8_t(value & 0xFF));
    }
    const size_t end = at + 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    jpeg.erase(jpeg.begin() + ptrdiff_t(at), jpeg.begin() + ptrdiff_t(end));
    jpeg.insert(jpeg.begin() + ptrdiff_t(at), wide.begin(), wide.end());
}

// Codes of a DHT moved from one length to another, the symbols left as they
// are: moved to a shorter length, more codes than fit.
inline void overfillHuffmanTable(FuzzInput &input, std::vector<uint8_t> &jpeg) {
    const std::vector<size_t> tables = headerSegments(jpeg, 0xC4);
    if (tables.empty()) return;
    const size_t at = tables[size_t(input.take(int32_t(tables.size())))];
    if (at + 5 + 16 > jpeg.size()) return;
    const size_t from = at + 5 + size_t(input.take(16)), to = at + 5 + size_t(input.take(16));
    const int moved = 1 + input.take(4);
    if (jpeg[from] < moved) return;
    jpeg[from] = uint8_t(jpeg[from] - moved);
    jpeg[to] = uint8_t(jpeg[to] + moved);
    if (input.take(4) == 0) jpeg[at + 5 + 16] = uint8_t(12 + input.take(244));  // a symbol a DC table cannot hold
}

// A byte of the first scan header after its count changed: a component's
// id or table selectors, Ss, Se, Ah or Al.
inline void changeScanHeader(FuzzInput &input, std::vector<uint8_t> &jpeg) {
    const std::vector<size_t> scans = headerSegments(jpeg, 0xDA);
    if (scans.empty()) return;
    const size_t length = size_t(jpeg[scans[0] + 2]) << 8 | jpeg[scans[0] + 3];
    if (scans[0] + 2 + length > jpeg.size() || length < 6) return;
    jpeg[scans[0] + 5 + size_t(input.take(int32_t(length - 3)))] = uint8_t(input.take(256));
}

// A byte, or a stuffed FF 00, inserted into the entropy-coded data.
inline void insertIntoScan(FuzzInput &input, std::vector<uint8_t> &jpeg) {
    const std::vector<size_t> scans = headerSegments(jpeg, 0xDA);
    if (scans.empty()) return;
    const size_t begin = scans[0] + 2 + (size_t(jpeg[scans[0] + 2]) << 8 | jpeg[scans[0] + 3]);
    if (begin + 2 >= jpeg.size()) return;
    const size_t at = begin + size_t(input.take(32767)) % (jpeg.size() - 2 - begin);
    if (input.take(2) == 0) {
        jpeg.insert(jpeg.begin() + ptrdiff_t(at), {0xFF, 0x00});
    } else {
        jpeg.insert(jpeg.begin() + ptrdiff_t(at), uint8_t(input.take(256)));
    }
}

// A made file with one or more of the edits above, as the input chooses.
inline std::vector<uint8_t> takeEditedJpeg(FuzzInput &input) {
    std::vector<uint8_t> jpeg = compress(input);
    if (jpeg.empty()) return jpeg;
    for (int edits = input.take(4); edits > 0; --edits) {
        switch (input.take(4)) {
            case 0:
                widenQuantization(input, jpeg);
                break;
            case 1:
                overfillHuffmanTable(input, jpeg);
                break;
            case 2:
                changeScanHeader(input, jpeg);
                break;
            default:
                insertIntoScan(input, jpeg);
                break;
        }
    }
    return jpeg;
}

}  // namespace fuzz_jpeg
