// Files any standard decoder reads cleanly or refuses cleanly, crafted to
// reach what the lossless frame must check itself: quantization tables it
// cannot encode the frame with, Huffman tables and scan headers libjpeg
// refuses or warns about, and scans damaged by a byte or two.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <string>
#include <vector>

#include <vips/vips8>

#include "engine_calls.h"
#include "jpeg_test_files.h"

using namespace testing_support;
using namespace jpeg_test_files;

namespace {

// ---- editing a file's segments -----------------------------------------------

Bytes segment(std::uint8_t code, const Bytes &payload) {
    Bytes out = {0xFF, code, std::uint8_t((payload.size() + 2) >> 8), std::uint8_t((payload.size() + 2) & 0xFF)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The offsets of every segment with this code before the first scan's data.
std::vector<std::size_t> headerSegments(const Bytes &jpeg, std::uint8_t code) {
    std::vector<std::size_t> offsets;
    for (std::size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF;) {
        if (jpeg[pos + 1] == code) offsets.push_back(pos);
        if (jpeg[pos + 1] == 0xDA) break;
        pos += 2 + (std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    }
    return offsets;
}

Bytes replaceSegment(const Bytes &jpeg, std::size_t offset, const Bytes &replacement) {
    const std::size_t end = offset + 2 + (std::size_t(jpeg[offset + 2]) << 8 | jpeg[offset + 3]);
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(offset));
    out.insert(out.end(), replacement.begin(), replacement.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(end), jpeg.end());
    return out;
}

// A DQT of one table: 8-bit steps, or 16-bit when a step needs it (libjpeg
// reads any precision above 0 as 16-bit: precision says which is written).
Bytes quantizationSegment(int slot, const std::array<int, 64> &steps, int precision = 1) {
    const bool wide = std::any_of(steps.begin(), steps.end(), [](int step) { return step > 255; });
    Bytes payload = {std::uint8_t((wide ? precision << 4 : 0) | slot)};
    for (int step : steps) {
        if (wide) payload.push_back(std::uint8_t(step >> 8));
        payload.push_back(std::uint8_t(step & 0xFF));
    }
    return segment(0xDB, payload);
}

// The steps of a table slot as the file's first DQT of it holds them (zig-zag order).
std::array<int, 64> quantizationSteps(const Bytes &jpeg, int slot) {
    for (std::size_t offset : headerSegments(jpeg, 0xDB)) {
        if ((jpeg[offset + 4] & 15) != slot) continue;
        std::array<int, 64> steps{};
        for (std::size_t k = 0; k < 64; ++k) steps[k] = jpeg[offset + 5 + k];
        return steps;
    }
    ADD_FAILURE() << "no table " << slot;
    return {};
}

// The photo with table slot's steps changed by change, in its header.
template <typename Change>
Bytes withQuantization(const Bytes &jpeg, int slot, Change change, int precision = 1) {
    std::array<int, 64> steps = quantizationSteps(jpeg, slot);
    change(steps);
    for (std::size_t offset : headerSegments(jpeg, 0xDB)) {
        if ((jpeg[offset + 4] & 15) == slot)
            return replaceSegment(jpeg, offset, quantizationSegment(slot, steps, precision));
    }
    return jpeg;
}

// The photo with table slot defined again, its steps changed by change,
// just before its first scan.
template <typename Change>
Bytes withQuantizationBeforeFirstScan(const Bytes &jpeg, int slot, Change change, int precision = 1) {
    std::array<int, 64> steps = quantizationSteps(jpeg, slot);
    change(steps);
    const std::size_t scan = markerOffset(jpeg, 0xDA);
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scan));
    const Bytes table = quantizationSegment(slot, steps, precision);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(scan), jpeg.end());
    return out;
}

// The photo with a DQT of table slot, its steps changed by change, defined
// just before its second scan.
template <typename Change>
Bytes withQuantizationBeforeSecondScan(const Bytes &jpeg, int slot, Change change) {
    std::array<int, 64> steps = quantizationSteps(jpeg, slot);
    change(steps);
    const std::size_t first = markerOffset(jpeg, 0xDA);
    std::size_t second = first + 2;
    while (second + 1 < jpeg.size() && !(jpeg[second] == 0xFF && jpeg[second + 1] == 0xDA)) ++second;
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(second));
    const Bytes table = quantizationSegment(slot, steps);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(second), jpeg.end());
    return out;
}

struct HuffmanTable {
    std::array<int, 16> counts{};  // of codes of each length, 1 to 16
    std::vector<int> symbols;
};

// The photo with its Huffman table of class (0 DC, 1 AC) and slot replaced.
Bytes withHuffmanTable(const Bytes &jpeg, int tableClass, int slot, const HuffmanTable &table) {
    for (std::size_t offset : headerSegments(jpeg, 0xC4)) {
        if (jpeg[offset + 4] != (tableClass << 4 | slot)) continue;
        Bytes payload = {std::uint8_t(tableClass << 4 | slot)};
        for (int count : table.counts) payload.push_back(std::uint8_t(count));
        for (int symbol : table.symbols) payload.push_back(std::uint8_t(symbol));
        return replaceSegment(jpeg, offset, segment(0xC4, payload));
    }
    ADD_FAILURE() << "no Huffman table " << tableClass << "/" << slot;
    return jpeg;
}

std::vector<int> symbolsUpTo(int last) {
    std::vector<int> symbols;
    for (int symbol = 0; symbol <= last; ++symbol) symbols.push_back(symbol);
    return symbols;
}

// The photo's Huffman table of class (0 DC, 1 AC) and slot.
HuffmanTable huffmanTable(const Bytes &jpeg, int tableClass, int slot) {
    for (std::size_t offset : headerSegments(jpeg, 0xC4)) {
        if (jpeg[offset + 4] != (tableClass << 4 | slot)) continue;
        HuffmanTable table;
        int total = 0;
        for (std::size_t length = 0; length < 16; ++length) total += table.counts[length] = jpeg[offset + 5 + length];
        for (int k = 0; k < total; ++k) table.symbols.push_back(jpeg[offset + 21 + std::size_t(k)]);
        return table;
    }
    ADD_FAILURE() << "no Huffman table " << tableClass << "/" << slot;
    return {};
}

// The photo with its first scan header's first component taking the
// Huffman tables selector names (DC in the high four bits, AC in the low).
Bytes withScanTableSelector(Bytes jpeg, std::uint8_t selector) {
    jpeg[markerOffset(jpeg, 0xDA) + 6] = selector;
    return jpeg;
}

// The photo with its first scan header's Ss, Se, Ah and Al set.
Bytes withScanParameters(Bytes jpeg, int ss, int se, int ah, int al) {
    const std::size_t sos = markerOffset(jpeg, 0xDA);
    const std::size_t length = std::size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3];
    const std::size_t parameters = sos + 2 + length - 3;
    jpeg[parameters] = std::uint8_t(ss);
    jpeg[parameters + 1] = std::uint8_t(se);
    jpeg[parameters + 2] = std::uint8_t(ah << 4 | al);
    return jpeg;
}

}  // namespace

namespace {

// The answer a frame gets on the quality-100 path, for comparison.
EngineAnswer reencoded(const Bytes &photo, PixworkFrame frame) {
    frame.encoding = PIXWORK_ENCODING_REENCODE;
    return callRender(photo, frame);
}

struct QuantizationCase {
    const char *name;
    Bytes photo;
    std::string plan;
};

void setLastStep(std::array<int, 64> &steps, int step) { steps[63] = step; }

// Tables the encoder cannot make the frame with (a step it cannot divide by,
// or a DC step that cannot bring white back), wherever the file defines
// them, send the frame to the quality-100 path; plan and run agree.
TEST(LosslessQuantization, TablesTheFrameCannotBeEncodedWithTakeTheQuality100Path) {
    const Bytes baseline = makeJpeg(96, 64, sampled(2, 2), 0);
    JpegOptions separate = sampled(2, 2);
    separate.nonInterleaved = true;
    const Bytes nonInterleaved = makeJpeg(96, 64, separate, 0);
    const QuantizationCase cases[] = {
        {"16-bit step of 8192", withQuantization(baseline, 0, [](auto &s) { setLastStep(s, 8192); }),
         "reencode: unusable quantization table"},
        {"16-bit step of 3 x 8192 in the chroma table",
         withQuantization(baseline, 1, [](auto &s) { setLastStep(s, 3 * 8192); }),
         "reencode: unusable quantization table"},
        {"16-bit step of 9000", withQuantization(baseline, 0, [](auto &s) { setLastStep(s, 9000); }),
         "reencode: unusable quantization table"},
        {"step of 8192 redefined under precision 2 (read as 16-bit)",
         withQuantizationBeforeFirstScan(baseline, 0, [](auto &s) { setLastStep(s, 8192); }, 2),
         "reencode: unusable quantization table"},
        {"16-bit steps the encoder can divide by",
         withQuantization(baseline, 0, [](auto &s) { setLastStep(s, 8191), s[5] = 4000; }), "lossless"},
        {"zero step defined between the scans",
         withQuantizationBeforeSecondScan(nonInterleaved, 1, [](auto &s) { setLastStep(s, 0); }),
         "reencode: unusable quantization table"},
        {"step of 8192 defined between the scans",
         withQuantizationBeforeSecondScan(nonInterleaved, 1, [](auto &s) { s[20] = 8192; }),
         "reencode: unusable quantization table"},
        {"sound table defined between the scans",
         withQuantizationBeforeSecondScan(nonInterleaved, 1, [](auto &s) { s[20] = 99; }), "lossless"},
        {"DC step that makes white grey", withQuantization(baseline, 0, [](auto &s) { s[0] = 960; }),
         "reencode: unusable quantization table"},
        {"DC step that makes white mid-grey", withQuantization(baseline, 0, [](auto &s) { s[0] = 2100; }),
         "reencode: unusable quantization table"},
        {"coarse DC step that keeps white", withQuantization(baseline, 0, [](auto &s) { s[0] = 255; }), "lossless"},
        {"coarse chroma DC step (chroma white is exact)",
         withQuantization(baseline, 1, [](auto &s) { s[0] = 2100; }), "lossless"},
    };
    for (const QuantizationCase &c : cases) {
        SCOPED_TRACE(c.name);
        const PixworkFrame frame = bandFrame(96, 64, 24);
        EXPECT_EQ(planOf(c.photo, frame), c.plan);
        const EngineAnswer framed = callRender(c.photo, frame, overlayFor(frame));
        ASSERT_TRUE(framed.image) << framed.message;
        EXPECT_NO_THROW(readCoefficients(framed.bytes()));
        if (c.plan != "lossless") {
            const EngineAnswer expected = callRender(c.photo, [&] {
                PixworkFrame today = frame;
                today.encoding = PIXWORK_ENCODING_REENCODE;
                return today;
            }(), overlayFor(frame));
            EXPECT_EQ(framed.bytes(), expected.bytes());
        }
        // The band is white, whichever path made it.
        EXPECT_GE(pixelAt(framed.image.get(), std::size_t(framed.length), 2, frame.canvasHeight - 2)[0], 254);
    }
}

struct RefusedCase {
    const char *name;
    Bytes photo;
    std::string reason;  // libjpeg's
};

// Huffman tables libjpeg refuses and scan headers it warns about: the photo
// is refused with libjpeg's reason, in the plan and in the run, whichever
// path would have framed it.
TEST(LosslessHuffmanTables, TablesAndScanHeadersLibjpegRefusesAreRefused) {
    const Bytes baseline = makeJpeg(96, 64, sampled(2, 2), 0);
    HuffmanTable acOverFull = huffmanTable(baseline, 1, 0);
    acOverFull.counts[0] += 3, acOverFull.counts[15] -= 3;
    HuffmanTable thirteenthOnAllOnes = {{0, 1, 5, 1, 1, 1, 1, 1, 2}, symbolsUpTo(12)};
    HuffmanTable dcSymbolAbove15 = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 1}, symbolsUpTo(11)};
    dcSymbolAbove15.symbols.push_back(16);
    const char *const kBogusTable = "Bogus Huffman table definition";
    const char *const kNotSequential = "Invalid SOS parameters for sequential JPEG";
    const RefusedCase cases[] = {
        {"over-full DC table", withHuffmanTable(baseline, 0, 0, {{3, 1, 5, 1, 1, 1, 1, 1, 1}, symbolsUpTo(14)}),
         kBogusTable},
        {"over-full AC table", withHuffmanTable(baseline, 1, 0, acOverFull), kBogusTable},
        {"over-full chroma DC table",
         withHuffmanTable(baseline, 0, 1, {{2, 2, 2, 2, 2, 2}, symbolsUpTo(11)}), kBogusTable},
        {"DC code of all ones", withHuffmanTable(baseline, 0, 0, thirteenthOnAllOnes), kBogusTable},
        {"DC symbol above 15", withHuffmanTable(baseline, 0, 0, dcSymbolAbove15), kBogusTable},
        {"AC table selector beyond the four slots", withScanTableSelector(baseline, 0x04),
         "Huffman table 0x04 was not defined"},
        {"DC table selector beyond the four slots", withScanTableSelector(baseline, 0xF0),
         "Huffman table 0x0f was not defined"},
        {"baseline scan ending at coefficient 0", withScanParameters(baseline, 0, 0, 0, 0), kNotSequential},
        {"baseline scan starting at coefficient 1", withScanParameters(baseline, 1, 63, 0, 0), kNotSequential},
        {"baseline scan with a point transform", withScanParameters(baseline, 0, 63, 0, 1), kNotSequential},
        {"baseline scan refining", withScanParameters(baseline, 0, 63, 1, 0), kNotSequential},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const PixworkFrame &frame : {bandFrame(96, 64, 24), bandFrame(96, 64, 24, 16)}) {
            const std::string plan = planOf(c.photo, frame);
            EXPECT_EQ(plan.rfind("null: planFramedPhoto error, ", 0), 0u) << plan;
            EXPECT_NE(plan.find(c.reason), std::string::npos) << plan;
            for (const EngineAnswer &framed : {callRender(c.photo, frame), reencoded(c.photo, frame)}) {
                EXPECT_FALSE(framed.image);
                EXPECT_NE(framed.message.find(c.reason), std::string::npos) << framed.message;
            }
        }
    }
}

// One byte, or one stuffed FF 00, inserted into a scan: whatever libjpeg
// reading the file warns about (a bad Huffman code among them, which its
// fast decoder of data in memory would put a zero in place of) refuses the
// photo in the plan and on both paths; a file libjpeg reads cleanly is framed.
TEST(LosslessDamagedScans, InsertedBytesAreRefusedWhereverLibjpegFindsThem) {
    JpegOptions progressive = sampled(2, 2);
    progressive.progressive = true;
    JpegOptions separate = sampled(2, 1);
    separate.nonInterleaved = true;
    const struct {
        const char *name;
        Bytes photo;
    } photos[] = {{"baseline", makeJpeg(96, 64, sampled(2, 2), 0)},
                  {"baseline grey", makeJpeg(80, 48, [] { JpegOptions o; o.grey = true; return o; }(), 0)},
                  {"non-interleaved", makeJpeg(96, 64, separate, 0)},
                  {"progressive", makeJpeg(96, 64, progressive, 0)}};
    const Bytes insertions[] = {{0x00}, {0x5A}, {0xC3}, {0xFF, 0x00}};
    int damaged = 0, clean = 0;
    for (const auto &[name, photo] : photos) {
        const std::size_t begin = scanDataOffset(photo), end = photo.size() - 2;
        for (std::size_t at = begin; at < end; at += std::max<std::size_t>(1, (end - begin) / 23)) {
            for (const Bytes &insertion : insertions) {
                SCOPED_TRACE(std::string(name) + ": inserted at " + std::to_string(at) + ", first byte " +
                             std::to_string(insertion[0]));
                Bytes mutated = photo;
                mutated.insert(mutated.begin() + std::ptrdiff_t(at), insertion.begin(), insertion.end());
                bool libjpegObjects = false;
                try {
                    readCoefficients(mutated);
                } catch (const std::exception &) {
                    libjpegObjects = true;
                }
                const PixworkFrame frame = bandFrame(photo == photos[1].photo ? 80 : 96, photo == photos[1].photo ? 48 : 64, 16);
                const std::string plan = planOf(mutated, frame);
                const EngineAnswer framed = callRender(mutated, frame), again = reencoded(mutated, frame);
                if (libjpegObjects) {
                    ++damaged;
                    EXPECT_EQ(plan.rfind("null: ", 0), 0u) << plan;
                    EXPECT_FALSE(framed.image);
                    EXPECT_FALSE(again.image);
                } else {
                    ++clean;
                    EXPECT_EQ(plan.rfind("null: ", 0), std::string::npos) << plan;
                    ASSERT_TRUE(framed.image) << framed.message;
                    EXPECT_TRUE(again.image) << again.message;
                    EXPECT_NO_THROW(readCoefficients(framed.bytes()));
                }
            }
        }
    }
    EXPECT_GT(damaged, 100);  // the sweep meets damage of every kind
    RecordProperty("damaged", damaged);
    RecordProperty("clean", clean);
}

}  // namespace

namespace {

Bytes withSegmentsAfterStart(const Bytes &jpeg, const std::vector<Bytes> &segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes &s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

bool contains(const Bytes &bytes, std::string_view s) {
    return std::search(bytes.begin(), bytes.end(), s.begin(), s.end()) != bytes.end();
}

// libvips's own sRGB profile.
Bytes srgbProfile() {
    initializeVips();
    VipsBlob *blob = nullptr;
    if (vips_profile_load("srgb", &blob, nullptr) != 0) return {};
    std::size_t length = 0;
    const auto *data = static_cast<const std::uint8_t *>(vips_blob_get(blob, &length));
    Bytes profile(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return profile;
}

Bytes iccChunk(int number, int count, const Bytes &part) {
    Bytes payload = text({"ICC_PROFILE\0", 12});
    payload.push_back(std::uint8_t(number));
    payload.push_back(std::uint8_t(count));
    payload.insert(payload.end(), part.begin(), part.end());
    return segment(0xE2, payload);
}

// The profile cut into count chunks, numbered as number(k) says.
std::vector<Bytes> iccChunks(const Bytes &profile, int count, int (*number)(int), int statedCount = 0) {
    std::vector<Bytes> chunks;
    const std::size_t step = (profile.size() + std::size_t(count) - 1) / std::size_t(count);
    for (int k = 0; k < count; ++k) {
        const std::size_t begin = std::size_t(k) * step, end = std::min(profile.size(), begin + step);
        chunks.push_back(iccChunk(number(k), statedCount ? statedCount : count,
                                  Bytes(profile.begin() + std::ptrdiff_t(begin), profile.begin() + std::ptrdiff_t(end))));
    }
    return chunks;
}

// What exiftool warns about reading the file.
std::vector<std::string> exiftoolWarnings(const Bytes &jpeg) {
    char name[] = "/tmp/lumora-exiftool-XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, jpeg.data(), jpeg.size()), ssize_t(jpeg.size()));
    ::close(fd);
    std::vector<std::string> warnings;
    if (FILE *pipe = ::popen(("exiftool -q -validate -warning -a -s3 '" + std::string(name) + "'").c_str(), "r")) {
        char line[512];
        // The first line is the count ("OK", "3 Warnings"), then one line a warning.
        for (bool first = true; std::fgets(line, sizeof line, pipe); first = false) {
            if (!first) warnings.emplace_back(line);
        }
        ::pclose(pipe);
    }
    ::unlink(name);
    std::sort(warnings.begin(), warnings.end());
    return warnings;
}

// What a framed file carries of metadata that cannot be carried as it is:
// a colour profile whose chunks do not make a whole one is left out, the
// note of extended XMP goes with the extended XMP, an EXIF block without an
// EXIF IFD gets none, and an orientation of any form becomes 1; on both
// paths, and with no warning of the metadata tools the photo did not have.
TEST(LosslessMetadata, MetadataThatCannotBeCarriedWholeIsLeftOutNotCarriedHalfway) {
    const Bytes photo = makeJpeg(96, 64, sampled(2, 2), 0);
    const Bytes profile = srgbProfile();
    ASSERT_GT(profile.size(), 1000u);
    const auto inOrder = [](int k) { return k + 1; };
    const auto allOne = [](int) { return 1; };
    const auto skipSecond = [](int k) { return k == 0 ? 1 : k + 2; };
    Bytes garbage(255 * 60, 0x5A);
    Bytes xmp = text({"http://ns.adobe.com/xap/1.0/\0", 29});
    const Bytes packet = text(
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:xmpNote='http://ns.adobe.com/xmp/note/' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmpNote:HasExtendedXMP='0123456789ABCDEF0123456789ABCDEF' dc:format='image/jpeg'/></rdf:RDF></x:xmpmeta>");
    xmp.insert(xmp.end(), packet.begin(), packet.end());
    Bytes extension = text({"http://ns.adobe.com/xmp/extension/\0" "0123456789ABCDEF0123456789ABCDEF", 67});
    extension.insert(extension.end(), {0, 0, 0, 20, 0, 0, 0, 0});
    const Bytes extended = text("<x:xmpmeta>more</x:>");
    extension.insert(extension.end(), extended.begin(), extended.end());
    // IFD0 with Make and a LONG orientation of 6, no EXIF IFD.
    const Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                        0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'A', 'B', 'C', 0,
                        0x12, 0x01, 4, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char *name;
        std::vector<Bytes> segments;
        bool profileKept;
    } cases[] = {
        {"whole profile in three chunks", iccChunks(profile, 3, inOrder), true},
        {"chunks all numbered 1", iccChunks(profile, 3, allOne), false},
        {"a missing chunk", iccChunks(profile, 2, skipSecond, 3), false},
        {"255 chunks of garbage", iccChunks(garbage, 255, inOrder), false},
        {"101 chunks (libvips joins 100)", iccChunks(profile, 101, inOrder), false},
        {"an empty chunk", [&] {
             std::vector<Bytes> chunks = iccChunks(profile, 2, [](int k) { return k == 0 ? 1 : 3; }, 3);
             chunks.push_back(iccChunk(2, 3, {}));
             return chunks;
         }(), false},
        {"extended XMP, orientation as LONG, no EXIF IFD",
         {segment(0xE1, exif), segment(0xE1, xmp), segment(0xE1, extension)}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = withSegmentsAfterStart(photo, c.segments);
        const bool turned = contains(source, {"Exif", 4});
        const PixworkFrame frame = bandFrame(turned ? 64 : 96, turned ? 96 : 64, 16);
        const std::vector<std::string> photoWarnings = exiftoolWarnings(source);
        for (const EngineAnswer &framed : {callRender(source, frame), reencoded(source, frame)}) {
            ASSERT_TRUE(framed.image) << framed.message;
            const Bytes bytes = framed.bytes();
            EXPECT_EQ(hasIccProfile(bytes), c.profileKept);
            EXPECT_EQ(contains(bytes, "HasExtendedXMP"), false);
            EXPECT_EQ(contains(bytes, "xmp/extension"), false);
            EXPECT_EQ(contains(bytes, "dc:format"), contains(source, "dc:format"));
            EXPECT_NO_THROW(readCoefficients(bytes));
            if (turned) {
                EXPECT_EQ(framed.info().orientation, 1);
                EXPECT_EQ(framed.info().width, 64);
            }
            for (const std::string &warning : exiftoolWarnings(bytes)) {
                EXPECT_TRUE(std::binary_search(photoWarnings.begin(), photoWarnings.end(), warning))
                    << "new warning: " << warning;
            }
        }
    }
}

}  // namespace

namespace {

// The photo with its Huffman tables in one DHT segment, as cameras write them.
Bytes withOneHuffmanSegment(const Bytes &jpeg) {
    const std::vector<std::size_t> offsets = headerSegments(jpeg, 0xC4);
    Bytes tables;
    for (std::size_t offset : offsets) {
        const std::size_t length = std::size_t(jpeg[offset + 2]) << 8 | jpeg[offset + 3];
        tables.insert(tables.end(), jpeg.begin() + std::ptrdiff_t(offset + 4),
                      jpeg.begin() + std::ptrdiff_t(offset + 2 + length));
    }
    Bytes out = jpeg;
    for (auto offset = offsets.rbegin(); offset != offsets.rend(); ++offset) out = replaceSegment(out, *offset, {});
    return withSegmentsAfterStart(out, {segment(0xC4, tables)});
}

// An upright baseline photo under a white band keeps its own coded data,
// header segments included (a re-encoding of its blocks would write each
// table in a segment of its own): the cheap path is taken, not only a right one.
TEST(LosslessEntropyCopy, AnUprightBaselinePhotoKeepsItsCodedDataAsItIs) {
    const Bytes photo = withOneHuffmanSegment(makeJpeg(96, 64, sampled(2, 2), 0));
    ASSERT_EQ(headerSegments(photo, 0xC4).size(), 1u);
    const PixworkFrame frame = bandFrame(96, 64, 16);
    EXPECT_EQ(planOf(photo, frame), "lossless");
    const EngineAnswer framed = callRender(photo, frame, overlayFor(frame));
    ASSERT_TRUE(framed.image) << framed.message;
    EXPECT_EQ(headerSegments(framed.bytes(), 0xC4).size(), 1u);
    const std::size_t scan = scanDataOffset(photo), coded = photo.size() - 2 - scan;
    const Bytes bytes = framed.bytes();
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), photo.begin() + std::ptrdiff_t(scan),
                            photo.begin() + std::ptrdiff_t(scan + coded / 2)) != bytes.end());
    EXPECT_NO_THROW(readCoefficients(bytes));
}

}  // namespace
