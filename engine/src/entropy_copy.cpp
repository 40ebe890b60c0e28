/*
 * Finds the exact bit at which a baseline JPEG scan ends, and writes further Huffman-coded blocks
 * from that bit on. walkBaselineScan checks the tables, then runs skipBlock over a BitReader for
 * each block, tracking only the DC values. Its ScanEnd carries the whole bytes, the bits of a
 * started byte and each component's last DC value. HuffmanBlockWriter takes over the started byte
 * but not the whole bytes before it, which the caller has to place in the output first. finish
 * comes after the last block.
 */
#include "entropy_copy.h"

#include <algorithm>
#include <cstring>

namespace pixwork {

namespace {

// The order in which a block's coefficients are coded.
constexpr std::array<std::uint8_t, DCTSIZE2> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Reads the bits of entropy-coded data, undoing byte stuffing; past a
// marker (or the end) it reads zeros and counts them as overrun.
class BitReader {
public:
    BitReader(const std::uint8_t *data, std::size_t size, std::size_t start) : _data(data), _size(size), _next(start) {}

    // Unread bits sit at the top of the accumulator, the next one in bit 63, so the shift leaves
    // the wanted bits right-aligned. count must be at least 1, since shifting by 64 is undefined;
    // take handles 0 itself.
    std::uint32_t peek(int count) {
        if (_count < count) fill();
        return std::uint32_t(_accumulator >> (64 - count));
    }
    // Only bits already peeked may be skipped, otherwise _count would go negative.
    void skip(int count) {
        _accumulator <<= count;
        _count -= count;
        _consumed += std::uint64_t(count);
    }
    std::uint32_t take(int count) {
        if (count == 0) return 0;
        const std::uint32_t bits = peek(count);
        skip(count);
        return bits;
    }
    std::uint64_t consumed() const { return _consumed; }
    // Zeros read ahead past a marker do no harm until they are consumed. Only then does the count
    // exceed the bits of the real bytes.
    bool overran() const { return _consumed > _realBytes * 8; }

    // The raw offset of the data byte holding the next unread bit (one of the
    // bytes read ahead, whose offsets are remembered).
    std::size_t rawOffsetOfNextBit() const {
        // Counts data bytes, with a stuffed pair as one. After 21 bits the index is 2, the third
        // data byte, whose raw offset is looked up. If that byte has not been read yet, _next is
        // already its place.
        const std::uint64_t index = _consumed / 8;
        if (index >= _realBytes) return _next;
        return _offsets[std::size_t(index % kRemembered)];
    }

private:
    void fill() {
        // Stops once more than 56 bits are held, as another byte would no longer fit.
        while (_count <= 56) {
            std::uint8_t byte = 0;
            if (!_atMarker && _next < _size) {
                byte = _data[_next];
                if (byte != 0xFF) {
                    _offsets[std::size_t(_realBytes % kRemembered)] = _next;
                    ++_next;
                    ++_realBytes;
                } else if (_next + 1 < _size && _data[_next + 1] == 0x00) {
                    // FF 00 stands for one data byte FF. The offset kept is that of the FF, and
                    // both raw bytes are passed.
                    _offsets[std::size_t(_realBytes % kRemembered)] = _next;
                    _next += 2;
                    ++_realBytes;
                } else {
                    // _next stays on the marker, so the scan's end can still be located.
                    _atMarker = true;
                    byte = 0;
                }
            } else {
                _atMarker = true;
            }
            // The new byte goes directly beneath the bits already held: with 10 held it is shifted
            // by 46 and fills bits 53 to 46.
            _accumulator |= std::uint64_t(byte) << (56 - _count);
            _count += 8;
        }
    }

    static constexpr std::size_t kRemembered = 16;  // more than the 8 bytes read ahead
    std::array<std::size_t, kRemembered> _offsets{};
    const std::uint8_t *_data;
    std::size_t _size, _next;
    std::uint64_t _accumulator = 0;
    int _count = 0;
    std::uint64_t _consumed = 0, _realBytes = 0;
    bool _atMarker = false;
};

// A Huffman table for decoding: codes of up to 9 bits by a look-up, longer
// ones by their length's largest code.
class DecodeTable {
public:
    // Rebuilds the canonical codes: they count up within a length and double on moving to the
    // next. With one code of length 2 and five of length 3, these are 00 and then 010 to 110. The
    // offset for length 3 is 1 - 2 = -1, so code 4 leads to symbol index 3.
    explicit DecodeTable(const JHUFF_TBL &table) {
        int symbol = 0;
        std::uint32_t code = 0;
        for (int length = 1; length <= 16; ++length) {
            const int count = table.bits[length];
            _offset[length] = symbol - int(code);
            for (int i = 0; i < count && symbol < 256; ++i, ++symbol, ++code) {
                _symbols[std::size_t(symbol)] = table.huffval[symbol];
                if (length <= kFastBits) {
                    // Every 9-bit value that starts with the code gets the same entry: the 3-bit
                    // code 010 fills 128 to 191. The length in the high byte is at least 1, so an
                    // entry of 0 means no short code.
                    const std::uint32_t first = code << (kFastBits - length), span = 1u << (kFastBits - length);
                    for (std::uint32_t k = 0; k < span; ++k) {
                        _fast[first + k] = std::uint16_t(length << 8 | table.huffval[symbol]);
                    }
                }
            }
            // For a length without codes, -1 makes the comparison in decode fail.
            _largest[length] = count > 0 ? int(code) - 1 : -1;
            code <<= 1;
        }
    }

    // The next symbol, or -1 for a code the table lacks.
    int decode(BitReader &reader) const {
        const std::uint16_t fast = _fast[reader.peek(kFastBits)];
        if (fast != 0) {
            reader.skip(fast >> 8);
            return fast & 0xFF;
        }
        const std::uint32_t bits = reader.peek(16);
        // Lengths are tried in rising order. In a canonical table, a prefix above the largest code
        // of its length belongs to a longer code.
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int code = int(bits >> (16 - length));
            if (code <= _largest[length]) {
                reader.skip(length);
                const int index = code + _offset[length];
                return index >= 0 && index < 256 ? _symbols[std::size_t(index)] : -1;
            }
        }
        return -1;
    }

private:
    static constexpr int kFastBits = 9;
    std::array<std::uint16_t, 1 << kFastBits> _fast{};
    std::array<int, 17> _largest{};
    std::array<int, 17> _offset{};
    std::array<std::uint8_t, 256> _symbols{};
};

// Restores the sign of a JPEG value, where a leading 0 bit means negative. For size 3, bits 101
// give 5 and 010 gives 2 - 8 + 1 = -5. size must be at least 1.
int extended(std::uint32_t bits, int size) {
    return bits < (1u << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
}

// The AC codes of a table by a look-up of the next 11 bits that skips a
// coefficient's code and its value bits at once (a walk never needs the value).
class AcSkipTable {
public:
    struct Step {
        std::uint8_t bits = 0;     // code and value bits to skip; 0: not in the look-up
        std::uint8_t advance = 0;  // coefficients passed (run + 1, 16 for a run of zeros)
        bool endOfBlock = false;
    };

    explicit AcSkipTable(const JHUFF_TBL &table) {
        int symbol = 0;
        std::uint32_t code = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < table.bits[length] && symbol < 256; ++i, ++symbol, ++code) {
                const int value = table.huffval[symbol], run = value >> 4, size = value & 15;
                const int bits = length + size;
                // Such codes stay 0 in the look-up, and skipBlock decodes them the slow way, where
                // a size above 10 is refused.
                if (bits > kBits || size > 10) continue;
                // A 4-bit code with run 1 and size 3 skips 7 bits and passes 2 coefficients. Its
                // value bits fall among the free low bits of the index, so they need no decoding.
                Step step{std::uint8_t(bits), std::uint8_t(size == 0 ? (run == 15 ? 16 : 0) : run + 1),
                          size == 0 && run != 15};
                const std::uint32_t first = code << (kBits - length), span = 1u << (kBits - length);
                for (std::uint32_t k = 0; k < span; ++k) _steps[first + k] = step;
            }
            code <<= 1;
        }
    }

    const Step &next(BitReader &reader) const { return _steps[reader.peek(kBits)]; }

private:
    static constexpr int kBits = 11;
    std::array<Step, 1 << kBits> _steps{};
};

// Moves the reader past one block and adds its DC difference to lastDc. Returns false for a code
// the table lacks or a DC size above 11.
bool skipBlock(BitReader &reader, const DecodeTable &dc, const DecodeTable &ac, const AcSkipTable &acSkip,
               int &lastDc) {
    const int dcSize = dc.decode(reader);
    if (dcSize < 0 || dcSize > 11) return false;
    if (dcSize > 0) lastDc += extended(reader.take(dcSize), dcSize);
    // k is the zigzag position of the next coefficient. The look-up is tried first, and codes it
    // does not hold fall through to the full decoder.
    for (int k = 1; k < DCTSIZE2;) {
        const AcSkipTable::Step &step = acSkip.next(reader);
        if (step.bits != 0) {
            reader.skip(step.bits);
            if (step.endOfBlock) break;
            k += step.advance;
            if (k > DCTSIZE2 && step.advance != 16) return false;
            continue;
        }
        const int symbol = ac.decode(reader);
        if (symbol < 0) return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        // After the run, k is the position of the coded coefficient itself, so it has to be below
        // 64.
        k += run;
        if (k >= DCTSIZE2 || size > 10) return false;
        reader.take(size);
        ++k;
    }
    return true;
}

}  // namespace

// Checks that the code counts fit a prefix code. walkBaselineScan calls it before building tables,
// whose look-ups are indexed by code and would be overrun by codes too large for their length.
bool isSoundHuffmanTable(const JHUFF_TBL &table, bool dc) {
    int symbols = 0;
    std::uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        symbols += table.bits[length];
        if (symbols > 256) return false;
        // code is now one past the last code of this length. Two codes of length 1 make it 2,
        // which is not below 2, so the table is refused because its second code would be all ones.
        code += table.bits[length];
        if (code >= (1u << length)) return false;  // all ones, or past them
        code <<= 1;
    }
    if (dc) {
        for (int k = 0; k < symbols; ++k) {
            if (table.huffval[k] > 15) return false;
        }
    }
    return true;
}

std::optional<ScanEnd> walkBaselineScan(const std::uint8_t *data, std::size_t size, std::size_t start,
                                        const BaselineScan &scan) {
    if (scan.components.empty() || scan.components.size() > 4) return std::nullopt;
    std::vector<DecodeTable> dcTables, acTables;
    std::vector<AcSkipTable> acSkips;
    for (const ScanComponent &component : scan.components) {
        // The null tests come first, because the soundness checks dereference the tables.
        if (!component.dc || !component.ac || !isSoundHuffmanTable(*component.dc, true) ||
            !isSoundHuffmanTable(*component.ac, false))
            return std::nullopt;
        dcTables.emplace_back(*component.dc);
        acTables.emplace_back(*component.ac);
        acSkips.emplace_back(*component.ac);
    }
    BitReader reader(data, size, start);
    ScanEnd end;
    for (std::size_t mcu = 0; mcu < scan.mcus; ++mcu) {
        for (std::size_t ci = 0; ci < scan.components.size(); ++ci) {
            // An MCU holds h x v blocks of each component in turn; with 4:2:0 chroma that is 4 + 1
            // + 1.
            const int blocks = scan.components[ci].h * scan.components[ci].v;
            for (int b = 0; b < blocks; ++b) {
                if (!skipBlock(reader, dcTables[ci], acTables[ci], acSkips[ci], end.lastDc[ci])) return std::nullopt;
            }
        }
        // One check per MCU is enough, since the reader supplies zeros past the end and does not
        // read outside the data.
        if (reader.overran()) return std::nullopt;
    }
    const std::uint64_t bits = reader.consumed();
    // Raw bytes, stuffing included, up to the one holding the next bit. Without stuffing, 21
    // consumed bits give 2 whole bytes and 5 partial bits.
    end.wholeBytes = reader.rawOffsetOfNextBit() - start;
    end.partialBits = int(bits % 8);
    std::size_t after = start + end.wholeBytes;
    if (end.partialBits > 0) {
        if (after >= size) return std::nullopt;
        // Keeps only the consumed bits at the top of the byte: for 5 bits the mask is F8. The
        // padding below them is dropped, so that new blocks can take its place.
        end.partialByte = std::uint8_t(data[after] & (0xFF00 >> end.partialBits));
        after += data[after] == 0xFF ? 2 : 1;
    }
    // The scan's data must end here, at the end of the image.
    if (after >= size || data[after] != 0xFF) return std::nullopt;
    while (after < size && data[after] == 0xFF) ++after;
    // Several FF bytes may precede the marker code, but the code must be D9, end of image. A scan
    // followed by another one is refused.
    if (after >= size || data[after] != 0xD9) return std::nullopt;
    return end;
}

// Queues the scan's leftover bits so that the first new block follows them directly. A partial
// byte of A0 with 3 bits is put as 101.
HuffmanBlockWriter::HuffmanBlockWriter(std::vector<std::uint8_t> &out, const ScanEnd &end) : _out(out) {
    if (end.partialBits > 0) put(std::uint32_t(end.partialByte >> (8 - end.partialBits)), end.partialBits);
}

// Builds each table's codes once and finds them again by the table's address, so a table must not
// change while the writer is in use. Codes are held by pointer because block keeps the DC
// reference while the AC request may make _codes grow.
const HuffmanBlockWriter::Codes &HuffmanBlockWriter::codesOf(const JHUFF_TBL &table) {
    for (const auto &[known, codes] : _codes) {
        if (known == &table) return *codes;
    }
    auto made = std::make_unique<Codes>();
    Codes &codes = *made;
    int symbol = 0;
    std::uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.bits[length] && symbol < 256; ++i, ++symbol, ++code) {
            // The reverse of DecodeTable, indexed by symbol. A length left at 0 marks a symbol the
            // table cannot code, which block tests for.
            codes.code[table.huffval[symbol]] = std::uint16_t(code);
            codes.length[table.huffval[symbol]] = std::uint8_t(length);
        }
        code <<= 1;
    }
    _codes.emplace_back(&table, std::move(made));
    return codes;
}

// Appends the low count bits and sends out each full byte; fewer than 8 bits stay pending. With 5
// pending, adding 6 writes one byte and leaves 3.
void HuffmanBlockWriter::put(std::uint32_t bits, int count) {
    _accumulator = (_accumulator << count) | (bits & ((1u << count) - 1));
    _count += count;
    while (_count >= 8) {
        const auto byte = std::uint8_t(_accumulator >> (_count - 8));
        _out.push_back(byte);
        // Stuffs a zero after FF so that the data cannot be mistaken for a marker, the counterpart
        // of the FF 00 case in BitReader.
        if (byte == 0xFF) _out.push_back(0x00);
        _count -= 8;
    }
}

// Encodes one quantized block, given in natural order, and moves lastDc on to its DC value. False
// means the tables lack a needed symbol or a value is too large; bits already written stay in the
// output, so the caller cannot go on with it.
bool HuffmanBlockWriter::block(const JCOEF *coefficients, int &lastDc, const JHUFF_TBL &dcTable,
                               const JHUFF_TBL &acTable) {
    const Codes &dc = codesOf(dcTable), &ac = codesOf(acTable);
    auto sizeOf = [](int value) {
        int magnitude = value < 0 ? -value : value, size = 0;
        while (magnitude) ++size, magnitude >>= 1;
        return size;
    };
    auto putValue = [&](int value, int size) {
        // A negative value is stored as value - 1 cut to size bits: -5 becomes 010, which extended
        // turns back into -5.
        if (size > 0) put(std::uint32_t(value < 0 ? value - 1 : value), size);
    };
    const int difference = coefficients[0] - lastDc;
    lastDc = coefficients[0];
    const int dcSize = sizeOf(difference);
    if (dcSize > 11 || dc.length[std::size_t(dcSize)] == 0) return false;
    put(dc.code[std::size_t(dcSize)], dc.length[std::size_t(dcSize)]);
    putValue(difference, dcSize);
    int run = 0;
    for (int k = 1; k < DCTSIZE2; ++k) {
        const int value = coefficients[kZigzag[std::size_t(k)]];
        if (value == 0) {
            ++run;
            continue;
        }
        // Long zero runs are written only once a nonzero value follows, since the end-of-block
        // code covers trailing ones. A run of 35 becomes two F0 symbols and a remaining run of 3.
        while (run > 15) {
            if (ac.length[0xF0] == 0) return false;
            put(ac.code[0xF0], ac.length[0xF0]);
            run -= 16;
        }
        const int size = sizeOf(value);
        const std::size_t symbol = std::size_t(run << 4 | size);
        if (size > 10 || ac.length[symbol] == 0) return false;
        put(ac.code[symbol], ac.length[symbol]);
        putValue(value, size);
        run = 0;
    }
    // A block whose last coefficient is nonzero gets no end-of-block code, as skipBlock stops by
    // itself at 64.
    if (run > 0) {
        if (ac.length[0x00] == 0) return false;
        put(ac.code[0x00], ac.length[0x00]);
    }
    return true;
}

// Fills the last byte with ones: with 3 bits pending it adds five. A sound table has no all-ones
// code, so the padding cannot be read as a symbol.
void HuffmanBlockWriter::finish() {
    if (_count > 0) put((1u << (8 - _count)) - 1, 8 - _count);
}

}  // namespace pixwork
