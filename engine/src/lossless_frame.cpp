#include "lossless_frame.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "composite.h"
#include "entropy_copy.h"
#include "jpeg_codec.h"
#include "jpeg_metadata_markers.h"
#include "jpeg_segments.h"
#include "photo_resize.h"

namespace pixwork {

namespace {

using namespace jpeg_codec;

struct UnusableQuantization : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- geometry ---------------------------------------------------------------

// How the stored photo's blocks become the upright photo's: an output block
// (x, y) reads the stored block at the position flipped and then transposed.
struct Turn {
    bool transpose = false, flipX = false, flipY = false;

    bool turns() const { return transpose || flipX || flipY; }

    static Turn forOrientation(int orientation) {
        switch (orientation) {
            case 2:
                return {false, true, false};
            case 3:
                return {false, true, true};
            case 4:
                return {false, false, true};
            case 5:
                return {true, false, false};
            case 6:
                return {true, true, false};
            case 7:
                return {true, true, true};
            case 8:
                return {true, false, true};
            default:
                return {};
        }
    }
};

// A block of the turned photo from the stored one: coefficients transposed
// with the block, odd horizontal (vertical) frequencies negated by a mirror
// across the vertical (horizontal) axis.
struct BlockTurn {
    std::array<std::uint8_t, DCTSIZE2> from{};
    std::array<JCOEF, DCTSIZE2> sign{};

    explicit BlockTurn(Turn turn) {
        for (int v = 0; v < DCTSIZE; ++v) {
            for (int u = 0; u < DCTSIZE; ++u) {
                const int to = v * DCTSIZE + u;
                from[std::size_t(to)] = std::uint8_t(turn.transpose ? u * DCTSIZE + v : to);
                const bool negate = (turn.flipX && (u & 1)) != (turn.flipY && (v & 1));
                sign[std::size_t(to)] = negate ? -1 : 1;
            }
        }
    }

    void apply(const JCOEF *source, JCOEF *target) const {
        for (std::size_t k = 0; k < DCTSIZE2; ++k) target[k] = JCOEF(sign[k] * source[from[k]]);
    }
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where the photo's blocks land on the canvas and which parts of the canvas
// are encoded anew.
struct Layout {
    Turn turn;
    int mcuWidth = 8, mcuHeight = 8;      // of the framed file
    int photoWidth = 0, photoHeight = 0;  // upright
    int photoX = 0, photoY = 0;
    int copiedHeight = 0;  // the photo's rows kept as blocks; the rest is encoded with the frame
};

bool isSupportedColour(const jpeg_decompress_struct &info) {
    return (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) ||
           ((info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3);
}

// ---- quantization ---------------------------------------------------------------

// libjpeg's encoder keeps each step times 8 in 16 bits: a larger step wraps
// (8192 to a divisor of 0).
constexpr int kLargestEncodableStep = 8191;

// The level a flat white block comes back at when libjpeg codes it with this
// DC step: its DC, 1016 in the encoder's scale, is rounded to a multiple of
// the step, and the decoder adds 128 to an eighth of it.
int whiteAfterCoding(int dcStep) {
    const int quantized = (8128 + 4 * dcStep) / (8 * dcStep);
    return std::min(255, 128 + (quantized * dcStep + 4) / 8);
}

// Whether the frame can be encoded with the component's steps (any order,
// the DC step first): every step one libjpeg's encoder can divide by, and,
// for a component that is 255 in white, a DC step that keeps white within
// one level.
bool encodesTheFrame(const std::uint16_t *steps, bool whiteIsFull) {
    for (int k = 0; k < DCTSIZE2; ++k) {
        if (steps[k] == 0 || steps[k] > kLargestEncodableStep) return false;
    }
    return !whiteIsFull || whiteAfterCoding(steps[0]) >= 254;
}

// Luma is 255 in white, chroma 128 (a DC of 0, exact at any step); each
// component of an RGB or grey photo is 255.
bool whiteIsFull(const jpeg_decompress_struct &info, int component) {
    return info.jpeg_color_space != JCS_YCbCr || component == 0;
}

const char *const kUnusableQuantization = "unusable quantization table";

// Why the tables the photo's scans use cannot encode the frame, if they cannot.
std::optional<std::string> quantizationFault(const jpeg_decompress_struct &info,
                                             const std::vector<std::optional<QuantizationSteps>> &tablesInUse) {
    if (int(tablesInUse.size()) != info.num_components) return kUnusableQuantization;
    for (int ci = 0; ci < info.num_components; ++ci) {
        const std::optional<QuantizationSteps> &steps = tablesInUse[std::size_t(ci)];
        if (!steps || !encodesTheFrame(steps->data(), whiteIsFull(info, ci))) return kUnusableQuantization;
    }
    return std::nullopt;
}

// The same judgement of the tables the decoder latched while it read the
// coefficients: what the frame is encoded with.
void checkLatchedQuantization(const jpeg_decompress_struct &info) {
    for (int ci = 0; ci < info.num_components; ++ci) {
        const JQUANT_TBL *table = info.comp_info[ci].quant_table;
        if (!table || !encodesTheFrame(table->quantval, whiteIsFull(info, ci)))
            throw UnusableQuantization(kUnusableQuantization);
    }
}

// The layout, or the reason the frame is re-encoded.
std::pair<std::optional<Layout>, std::string> layoutFor(const jpeg_decompress_struct &info, int orientation,
                                                        const PixworkFrame &frame) {
    if (frame.frameTemplate != PIXWORK_FRAME_BOTTOM && frame.frameTemplate != PIXWORK_FRAME_AROUND)
        return {std::nullopt, "blur card"};
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return {std::nullopt, "CMYK colour"};
    if (info.data_precision != 8) return {std::nullopt, "12-bit samples"};
    if (!isSupportedColour(info)) return {std::nullopt, "unsupported colour components"};
    for (int ci = 0; ci < info.num_components; ++ci) {
        const jpeg_component_info &component = info.comp_info[ci];
        if (info.max_h_samp_factor % component.h_samp_factor != 0 ||
            info.max_v_samp_factor % component.v_samp_factor != 0)
            return {std::nullopt, "irregular chroma sampling"};
    }
    const int storedMcuWidth = info.max_h_samp_factor * DCTSIZE, storedMcuHeight = info.max_v_samp_factor * DCTSIZE;
    const int width = int(info.image_width), height = int(info.image_height);

    Layout layout;
    layout.turn = Turn::forOrientation(orientation);
    if (layout.turn.turns() && (width % storedMcuWidth != 0 || height % storedMcuHeight != 0))
        return {std::nullopt, "turn not on the block grid"};
    layout.mcuWidth = layout.turn.transpose ? storedMcuHeight : storedMcuWidth;
    layout.mcuHeight = layout.turn.transpose ? storedMcuWidth : storedMcuHeight;
    layout.photoWidth = layout.turn.transpose ? height : width;
    layout.photoHeight = layout.turn.transpose ? width : height;
    layout.photoX = frame.photoX;
    layout.photoY = frame.photoY;

    if (frame.canvasWidth > JPEG_MAX_DIMENSION || frame.canvasHeight > JPEG_MAX_DIMENSION)
        return {std::nullopt, "canvas too large for a JPEG"};
    if (layout.photoX < 0 || layout.photoY < 0 || std::int64_t(layout.photoX) + layout.photoWidth > frame.canvasWidth ||
        std::int64_t(layout.photoY) + layout.photoHeight > frame.canvasHeight)
        return {std::nullopt, "photo not inside the canvas"};
    const bool endsAtRight = layout.photoX + layout.photoWidth == frame.canvasWidth;
    const bool endsAtBottom = layout.photoY + layout.photoHeight == frame.canvasHeight;
    if (layout.photoX % layout.mcuWidth != 0 || layout.photoY % layout.mcuHeight != 0 ||
        (!endsAtRight && layout.photoWidth % layout.mcuWidth != 0))
        return {std::nullopt, "photo not on the block grid"};
    layout.copiedHeight = endsAtBottom ? layout.photoHeight : layout.photoHeight / layout.mcuHeight * layout.mcuHeight;
    return {layout, {}};
}

// The canvas areas encoded anew: above the photo, beside it, and below its
// kept rows (including the rest of the photo's last block row).
std::vector<PixelRect> frameRects(const Layout &layout, const PixworkFrame &frame) {
    const int keptBottom = layout.photoY + layout.copiedHeight, photoRight = layout.photoX + layout.photoWidth;
    std::vector<PixelRect> rects = {
        {0, 0, frame.canvasWidth, layout.photoY},
        {0, layout.photoY, layout.photoX, layout.copiedHeight},
        {photoRight, layout.photoY, frame.canvasWidth - photoRight, layout.copiedHeight},
        {0, keptBottom, frame.canvasWidth, frame.canvasHeight - keptBottom},
    };
    std::erase_if(rects, [](const PixelRect &rect) { return rect.empty(); });
    return rects;
}

// True when a pixel of the overlay that is not fully transparent lies on the
// photo's kept blocks (a text the user dragged onto the photo).
bool overlayCoversPhoto(const std::optional<vips::VImage> &overlay, const PixworkFrame &frame, const Layout &layout) {
    if (!overlay) return false;
    const std::int64_t left = std::max<std::int64_t>(frame.overlayX, layout.photoX);
    const std::int64_t top = std::max<std::int64_t>(frame.overlayY, layout.photoY);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t(frame.overlayX) + overlay->width(), layout.photoX + layout.photoWidth);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(frame.overlayY) + overlay->height(), layout.photoY + layout.copiedHeight);
    if (right <= left || bottom <= top) return false;
    const vips::VImage alpha =
        toRgba8(*overlay)
            .extract_area(int(left - frame.overlayX), int(top - frame.overlayY), int(right - left), int(bottom - top))
            .extract_band(3);
    return alpha.max() > 0;
}

// ---- coefficient sources ----------------------------------------------------

std::vector<JBLOCKROW> rowsOf(jpeg_decompress_struct &info, jvirt_barray_ptr array, int rowCount) {
    std::vector<JBLOCKROW> rows(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        rows[std::size_t(row)] =
            (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), array, JDIMENSION(row), 1, FALSE)[0];
    }
    return rows;
}

// A rectangle of a component's output blocks read from decoded coefficients.
struct BlockSource {
    int x = 0, y = 0, width = 0, height = 0;  // in output blocks
    std::vector<JBLOCKROW> rows;              // the source's block rows, from firstRow on
    Turn turn;
    std::shared_ptr<const BlockTurn> blockTurn;

    bool coversRow(int row) const { return row >= y && row < y + height; }

    // Copies the source's blocks of rows [first, first + rowCount) into
    // targets (one per row, at the source's column), count blocks each. A
    // transposing turn reads each stored row once for all the rows: the
    // stored blocks of one output column lie along a stored row.
    void copyRows(int first, int rowCount, JBLOCKROW *targets, int count) const {
        if (!turn.transpose) {
            for (int i = 0; i < rowCount; ++i) {
                const int local = first + i - y;
                if (!turn.turns()) {
                    std::memcpy(targets[i], rows[std::size_t(local)], std::size_t(count) * sizeof(JBLOCK));
                    continue;
                }
                const JBLOCKROW stored = rows[std::size_t(turn.flipY ? height - 1 - local : local)];
                for (int column = 0; column < count; ++column) {
                    blockTurn->apply(stored[turn.flipX ? width - 1 - column : column], targets[i][column]);
                }
            }
            return;
        }
        for (int column = 0; column < count; ++column) {
            const JBLOCKROW stored = rows[std::size_t(turn.flipX ? width - 1 - column : column)];
            for (int i = 0; i < rowCount; ++i) {
                const int local = first + i - y;
                blockTurn->apply(stored[turn.flipY ? height - 1 - local : local], targets[i][column]);
            }
        }
    }
};

// One component of the framed file as libjpeg's encoder reads it: block rows
// are handed out straight from a source when one covers the whole row as it
// is, and put together a band of rows at a time otherwise.
struct OutputComponent {
    static constexpr int kRowsAtOnce = 16;

    int widthInBlocks = 0, heightInBlocks = 0;  // the component's own
    int bufferWidth = 0;                        // rounded up to whole MCUs
    std::vector<BlockSource> sources;
    std::vector<JCOEF> buffer;  // whole blocks, rows [bufferFirst, bufferFirst + bufferRows)
    int bufferFirst = 0, bufferRows = 0;
    std::vector<JBLOCKROW> handedOut;

    JBLOCKARRAY rows(JDIMENSION first, JDIMENSION count) {
        handedOut.resize(count);
        // Every row of one request must come from one filling of the buffer:
        // refilling it halfway would overwrite rows already handed out.
        bool assembled = false;
        for (JDIMENSION i = 0; i < count; ++i) {
            const int row = int(first + i);
            const BlockSource *whole = row < heightInBlocks ? wholeRowSource(row) : nullptr;
            if (whole) {
                handedOut[i] = whole->rows[std::size_t(row - whole->y)];
                continue;
            }
            if (!assembled && (row < bufferFirst || int(first + count) > bufferFirst + bufferRows)) {
                assemble(row, std::max<int>(kRowsAtOnce, int(first + count) - row));
                assembled = true;
            }
            handedOut[i] = bufferRow(row);
        }
        return handedOut.data();
    }

    JBLOCKROW bufferRow(int row) {
        return reinterpret_cast<JBLOCKROW>(buffer.data() +
                                           std::size_t(row - bufferFirst) * std::size_t(bufferWidth) * DCTSIZE2);
    }

    // Puts rows [first, first + count) together in the buffer; rows below
    // the component are padding the encoder never reads.
    void assemble(int first, int count) {
        const std::size_t rowCoefficients = std::size_t(bufferWidth) * DCTSIZE2;
        buffer.assign(std::size_t(count) * rowCoefficients, 0);
        bufferFirst = first;
        bufferRows = count;
        std::vector<JBLOCKROW> targets;
        for (const BlockSource &source : sources) {
            const int from = std::max(first, source.y);
            const int to = std::min({first + count, source.y + source.height, heightInBlocks});
            if (from >= to || source.x >= widthInBlocks) continue;
            targets.clear();
            for (int row = from; row < to; ++row) targets.push_back(bufferRow(row) + source.x);
            source.copyRows(from, to - from, targets.data(), std::min(source.width, widthInBlocks - source.x));
        }
    }

    const BlockSource *wholeRowSource(int row) const {
        for (const BlockSource &source : sources) {
            if (source.coversRow(row) && source.x == 0 && source.width >= widthInBlocks && !source.turn.turns())
                return &source;
        }
        return nullptr;
    }
};

JBLOCKARRAY accessOutputRows(j_common_ptr, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count, boolean) {
    return reinterpret_cast<OutputComponent *>(array)->rows(first, count);
}

// Writes the components' blocks as the file encoder describes it (its
// parameters set); markers go after the encoder's own.
std::pair<std::uint8_t *, std::size_t> writeBlocks(Encoder &encoder, std::vector<OutputComponent> &components,
                                                   const std::vector<JpegMarker> &markers) {
    jpeg_compress_struct &info = encoder.info;
    // The encoder reads its coefficients through the memory manager; these
    // arrays are the components themselves.
    info.mem->access_virt_barray = accessOutputRows;
    std::vector<jvirt_barray_ptr> arrays;
    for (OutputComponent &component : components) arrays.push_back(reinterpret_cast<jvirt_barray_ptr>(&component));
    jpeg_write_coefficients(&info, arrays.data());
    for (const JpegMarker &marker : markers) {
        jpeg_write_marker(&info, marker.code, marker.payload.data(), unsigned(marker.payload.size()));
    }
    jpeg_finish_compress(&info);
    const std::size_t length = encoder.destination.length;
    return {encoder.destination.release(), length};
}

// The output component layout of encoder's (already configured) image with
// no sources yet.
std::vector<OutputComponent> emptyComponents(const jpeg_compress_struct &info, int width, int height) {
    std::vector<OutputComponent> components(std::size_t(info.num_components));
    const int maxH = info.max_h_samp_factor > 0 ? info.max_h_samp_factor : 1;
    const int maxV = info.max_v_samp_factor > 0 ? info.max_v_samp_factor : 1;
    for (int ci = 0; ci < info.num_components; ++ci) {
        const jpeg_component_info &component = info.comp_info[ci];
        OutputComponent &output = components[std::size_t(ci)];
        const int pixelsWide = (width * component.h_samp_factor + maxH - 1) / maxH;
        const int pixelsHigh = (height * component.v_samp_factor + maxV - 1) / maxV;
        output.widthInBlocks = (pixelsWide + DCTSIZE - 1) / DCTSIZE;
        output.heightInBlocks = (pixelsHigh + DCTSIZE - 1) / DCTSIZE;
        output.bufferWidth =
            (output.widthInBlocks + component.h_samp_factor - 1) / component.h_samp_factor * component.h_samp_factor;
    }
    return components;
}

int maxSampling(const jpeg_compress_struct &info, bool horizontal) {
    int most = 1;
    for (int ci = 0; ci < info.num_components; ++ci) {
        most = std::max(most, horizontal ? info.comp_info[ci].h_samp_factor : info.comp_info[ci].v_samp_factor);
    }
    return most;
}

std::vector<OutputComponent> componentsOf(jpeg_compress_struct &info, int width, int height) {
    info.max_h_samp_factor = maxSampling(info, true);
    info.max_v_samp_factor = maxSampling(info, false);
    return emptyComponents(info, width, height);
}

// ---- parameters of the framed file ------------------------------------------

void transposeTable(JQUANT_TBL &table) {
    for (int v = 0; v < DCTSIZE; ++v) {
        for (int u = v + 1; u < DCTSIZE; ++u)
            std::swap(table.quantval[v * DCTSIZE + u], table.quantval[u * DCTSIZE + v]);
    }
}

// The photo's colour space, sampling and quantization (transposed with a
// turn that transposes) for an image of the given size.
void copyPhotoCoding(jpeg_decompress_struct &photo, jpeg_compress_struct &target, bool transposed, int width,
                     int height) {
    jpeg_copy_critical_parameters(&photo, &target);
    target.image_width = JDIMENSION(width);
    target.image_height = JDIMENSION(height);
    if (!transposed) return;
    for (int ci = 0; ci < target.num_components; ++ci) {
        std::swap(target.comp_info[ci].h_samp_factor, target.comp_info[ci].v_samp_factor);
    }
    for (JQUANT_TBL *table : target.quant_tbl_ptrs) {
        if (table) transposeTable(*table);
    }
}

bool holdsEverySymbol(const JHUFF_TBL *table, bool dc) {
    if (!table) return true;  // the standard table libjpeg stands in
    std::array<bool, 256> present{};
    int count = 0;
    for (int length = 1; length <= 16; ++length) count += table->bits[length];
    for (int k = 0; k < std::min(count, 256); ++k) present[table->huffval[k]] = true;
    if (dc) {
        for (int size = 0; size <= 11; ++size)
            if (!present[std::size_t(size)]) return false;
        return true;
    }
    if (!present[0x00] || !present[0xF0]) return false;
    for (int run = 0; run < 16; ++run) {
        for (int size = 1; size <= 10; ++size)
            if (!present[std::size_t(run << 4 | size)]) return false;
    }
    return true;
}

// Whether every component names Huffman tables libjpeg has slots for; the
// header takes any number, and only starting a scan checks it.
bool selectsTablesInRange(const jpeg_decompress_struct &photo) {
    for (int ci = 0; ci < photo.num_components; ++ci) {
        const jpeg_component_info &component = photo.comp_info[ci];
        if (component.dc_tbl_no < 0 || component.dc_tbl_no >= NUM_HUFF_TBLS || component.ac_tbl_no < 0 ||
            component.ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
    }
    return true;
}

// The photo's Huffman tables serve the framed file when the photo was coded
// in one interleaved scan with tables that can code any block; otherwise the
// encoder makes tables for the framed file.
bool photoTablesServe(const jpeg_decompress_struct &photo) {
    if (photo.progressive_mode || photo.arith_code || photo.comps_in_scan != photo.num_components) return false;
    for (int ci = 0; ci < photo.num_components; ++ci) {
        const jpeg_component_info &component = photo.comp_info[ci];
        if (!holdsEverySymbol(photo.dc_huff_tbl_ptrs[component.dc_tbl_no], true) ||
            !holdsEverySymbol(photo.ac_huff_tbl_ptrs[component.ac_tbl_no], false))
            return false;
    }
    return true;
}

void copyHuffmanTable(j_compress_ptr target, JHUFF_TBL *&slot, const JHUFF_TBL *source) {
    if (!source) return;
    if (!slot) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(target));
    std::memcpy(slot->bits, source->bits, sizeof slot->bits);
    std::memcpy(slot->huffval, source->huffval, sizeof slot->huffval);
    slot->sent_table = FALSE;
}

// The framed file is coded as the photo is: progressive or sequential,
// arithmetic or Huffman (with the photo's tables where they serve), with the
// photo's restart interval and Adobe marker.
void copyPhotoEntropyCoding(jpeg_decompress_struct &photo, jpeg_compress_struct &target) {
    target.restart_interval = photo.restart_interval;
    if (photo.saw_Adobe_marker) target.write_Adobe_marker = TRUE;
    if (photo.arith_code) target.arith_code = TRUE;
    if (photo.progressive_mode) {
        jpeg_simple_progression(&target);
        if (!photo.arith_code) target.optimize_coding = TRUE;
        return;
    }
    if (photo.arith_code) return;
    if (!photoTablesServe(photo)) {
        target.optimize_coding = TRUE;
        return;
    }
    for (int slot = 0; slot < NUM_HUFF_TBLS; ++slot) {
        copyHuffmanTable(&target, target.dc_huff_tbl_ptrs[slot], photo.dc_huff_tbl_ptrs[slot]);
        copyHuffmanTable(&target, target.ac_huff_tbl_ptrs[slot], photo.ac_huff_tbl_ptrs[slot]);
    }
    for (int ci = 0; ci < target.num_components; ++ci) {
        target.comp_info[ci].dc_tbl_no = photo.comp_info[ci].dc_tbl_no;
        target.comp_info[ci].ac_tbl_no = photo.comp_info[ci].ac_tbl_no;
    }
}

// ---- the frame's pixels -----------------------------------------------------

struct PlacedImage {
    vips::VImage image;
    int x = 0, y = 0;  // on the canvas
};

// The part of the canvas that image, its top-left corner at (x, y), covers
// within rect, in rect's coordinates.
PixelRect coveredPart(const PixelRect &rect, std::int64_t x, std::int64_t y, int width, int height) {
    const std::int64_t left = std::max<std::int64_t>(rect.x, x), top = std::max<std::int64_t>(rect.y, y);
    const std::int64_t right = std::min<std::int64_t>(rect.x + rect.width, x + width);
    const std::int64_t bottom = std::min<std::int64_t>(rect.y + rect.height, y + height);
    if (right <= left || bottom <= top) return {};
    return {int(left - rect.x), int(top - rect.y), int(right - left), int(bottom - top)};
}

// The pixels of an image's area as packed bytes.
std::vector<std::uint8_t> areaBytes(const vips::VImage &image, int left, int top, int width, int height) {
    std::size_t length = 0;
    void *memory = image.extract_area(left, top, width, height).write_to_memory(&length);
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t *>(memory), static_cast<std::uint8_t *>(memory) + length);
    g_free(memory);
    return bytes;
}

// The canvas pixels of rect as packed 8-bit RGB: white, the photo's
// re-encoded rows (if any), and the overlay blended over them.
std::vector<std::uint8_t> rectPixels(const PixelRect &rect, const std::optional<PlacedImage> &photoRows,
                                     const std::optional<vips::VImage> &overlay, const PixworkFrame &frame) {
    const std::size_t stride = std::size_t(rect.width) * 3;
    std::vector<std::uint8_t> rgb(stride * std::size_t(rect.height));
    const std::vector<double> colour = canvasRgbOf(frame.canvasColour);
    for (std::size_t at = 0; at < rgb.size(); at += 3) {
        for (std::size_t band = 0; band < 3; ++band) rgb[at + band] = std::uint8_t(colour[band]);
    }
    if (photoRows) {
        vips::VImage colour = toColour8(photoRows->image);
        if (colour.bands() < 3) colour = colour.colourspace(VIPS_INTERPRETATION_sRGB);
        colour = colour.extract_band(0, vips::VImage::option()->set("n", 3)).cast(VIPS_FORMAT_UCHAR);
        const PixelRect part = coveredPart(rect, photoRows->x, photoRows->y, colour.width(), colour.height());
        if (!part.empty()) {
            const std::vector<std::uint8_t> rows = areaBytes(colour, rect.x + part.x - photoRows->x,
                                                             rect.y + part.y - photoRows->y, part.width, part.height);
            for (int y = 0; y < part.height; ++y) {
                std::memcpy(&rgb[std::size_t(part.y + y) * stride + std::size_t(part.x) * 3],
                            &rows[std::size_t(y) * std::size_t(part.width) * 3], std::size_t(part.width) * 3);
            }
        }
    }
    if (overlay) {
        const PixelRect part = coveredPart(rect, frame.overlayX, frame.overlayY, overlay->width(), overlay->height());
        if (!part.empty()) {
            const std::vector<std::uint8_t> rgba =
                areaBytes(toRgba8(*overlay), int(rect.x + part.x - std::int64_t(frame.overlayX)),
                          int(rect.y + part.y - std::int64_t(frame.overlayY)), part.width, part.height);
            for (int y = 0; y < part.height; ++y) {
                const std::uint8_t *from = &rgba[std::size_t(y) * std::size_t(part.width) * 4];
                std::uint8_t *to = &rgb[std::size_t(part.y + y) * stride + std::size_t(part.x) * 3];
                for (int x = 0; x < part.width; ++x, from += 4, to += 3) {
                    const unsigned alpha = from[3];
                    if (alpha == 0) continue;
                    for (int band = 0; band < 3; ++band) {
                        to[band] = std::uint8_t((from[band] * alpha + to[band] * (255 - alpha) + 127) / 255);
                    }
                }
            }
        }
    }
    return rgb;
}

// A part of the frame encoded as its own small JPEG with the framed file's
// coding and read back as coefficients.
struct EncodedRect {
    PixelRect rect;
    std::vector<std::uint8_t> jpeg;
    std::unique_ptr<Decoder> decoder;
    jvirt_barray_ptr *arrays = nullptr;
};

EncodedRect encodeRect(const PixelRect &rect, const std::vector<std::uint8_t> &rgb,
                       const jpeg_compress_struct &coding) {
    Encoder encoder(rgb.size() / 8);
    jpeg_compress_struct &info = encoder.info;
    info.image_width = JDIMENSION(rect.width);
    info.image_height = JDIMENSION(rect.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, coding.jpeg_color_space);
    for (int ci = 0; ci < info.num_components; ++ci) {
        info.comp_info[ci].component_id = coding.comp_info[ci].component_id;
        info.comp_info[ci].h_samp_factor = coding.comp_info[ci].h_samp_factor;
        info.comp_info[ci].v_samp_factor = coding.comp_info[ci].v_samp_factor;
        info.comp_info[ci].quant_tbl_no = coding.comp_info[ci].quant_tbl_no;
    }
    for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
        if (!coding.quant_tbl_ptrs[slot]) continue;
        if (!info.quant_tbl_ptrs[slot])
            info.quant_tbl_ptrs[slot] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&info));
        std::memcpy(info.quant_tbl_ptrs[slot]->quantval, coding.quant_tbl_ptrs[slot]->quantval,
                    sizeof(JQUANT_TBL::quantval));
        info.quant_tbl_ptrs[slot]->sent_table = FALSE;
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(rect.width) * 3;
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<JSAMPLE *>(rgb.data() + std::size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);

    EncodedRect encoded{rect, encoder.bytes(), nullptr, nullptr};
    encoded.decoder = std::make_unique<Decoder>(encoded.jpeg.data(), encoded.jpeg.size());
    jpeg_read_header(&encoded.decoder->info, TRUE);
    encoded.arrays = jpeg_read_coefficients(&encoded.decoder->info);
    return encoded;
}

// ---- the photo's partial last block row ---------------------------------------

// The photo's rows below its last whole block row, decoded from its own
// coefficients (an upright photo only: a turned one lies on the grid).
vips::VImage lastRowsPixels(jpeg_decompress_struct &photo, jvirt_barray_ptr *photoArrays, const Layout &layout) {
    const int rows = layout.photoHeight - layout.copiedHeight;
    Encoder encoder(std::size_t(layout.photoWidth) * std::size_t(rows));
    copyPhotoCoding(photo, encoder.info, false, layout.photoWidth, rows);
    encoder.info.optimize_coding = TRUE;
    std::vector<OutputComponent> components = componentsOf(encoder.info, layout.photoWidth, rows);
    const int blockRowsKept = layout.copiedHeight / layout.mcuHeight;
    for (int ci = 0; ci < photo.num_components; ++ci) {
        const jpeg_component_info &component = photo.comp_info[ci];
        const int first = blockRowsKept * component.v_samp_factor;
        std::vector<JBLOCKROW> all = rowsOf(photo, photoArrays[ci], int(component.height_in_blocks));
        BlockSource source;
        source.width = int(component.width_in_blocks);
        source.height = int(component.height_in_blocks) - first;
        source.rows.assign(all.begin() + first, all.end());
        components[std::size_t(ci)].sources.push_back(std::move(source));
    }
    auto [data, length] = writeBlocks(encoder, components, {});
    std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(data, &std::free);
    vips::VImage image = vips::VImage::new_from_buffer(data, length, "");
    return image.copy_memory();
}

// ---- the plain parts of the frame -----------------------------------------------

int ceilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

// One block's coefficients, as a value.
struct CodedBlock {
    JBLOCK coefficients;
};
static_assert(sizeof(CodedBlock) == sizeof(JBLOCK), "a row of CodedBlocks is a JBLOCKROW");

// A part of the frame in the canvas's colour alone: every block of a
// component is the same block, so one row of them serves every row.
struct PlainRect {
    PixelRect rect;
    std::vector<std::vector<CodedBlock>> rowOf;  // per component
};

// The frame's parts cut into those that show only the canvas's colour
// (plain: false when the overlay or the photo's re-encoded rows reach them),
// at whole block rows of the canvas.
std::vector<std::pair<PixelRect, bool>> plainAndDrawnParts(const PixelRect &rect, const Layout &layout,
                                                           const std::optional<PlacedImage> &photoRows,
                                                           const std::optional<vips::VImage> &overlay,
                                                           const PixworkFrame &frame) {
    int drawnTop = rect.y + rect.height, drawnBottom = rect.y;
    const auto reach = [&](std::int64_t x, std::int64_t y, int width, int height) {
        const PixelRect part = coveredPart(rect, x, y, width, height);
        if (part.empty()) return;
        drawnTop = std::min(drawnTop, rect.y + part.y);
        drawnBottom = std::max(drawnBottom, rect.y + part.y + part.height);
    };
    if (photoRows) reach(photoRows->x, photoRows->y, photoRows->image.width(), photoRows->image.height());
    if (overlay) reach(frame.overlayX, frame.overlayY, overlay->width(), overlay->height());
    if (drawnTop >= drawnBottom) return {{rect, true}};
    // Whole block rows of the canvas; the rect starts on one.
    drawnTop = drawnTop / layout.mcuHeight * layout.mcuHeight;
    drawnBottom = std::min(rect.y + rect.height, ceilDiv(drawnBottom, layout.mcuHeight) * layout.mcuHeight);
    std::vector<std::pair<PixelRect, bool>> parts = {
        {{rect.x, rect.y, rect.width, drawnTop - rect.y}, true},
        {{rect.x, drawnTop, rect.width, drawnBottom - drawnTop}, false},
        {{rect.x, drawnBottom, rect.width, rect.y + rect.height - drawnBottom}, true},
    };
    std::erase_if(parts, [](const auto &part) { return part.first.empty(); });
    return parts;
}

// The blocks of one block row of rect for every component, each the block
// libjpeg codes the canvas's colour to with the framed file's coding (read
// from one coded block of that colour, as a rect of it would be coded).
PlainRect plainBlocks(const PixelRect &rect, const std::vector<CodedBlock> &plainBlock,
                      const jpeg_compress_struct &coding) {
    PlainRect plain{rect, {}};
    for (int ci = 0; ci < coding.num_components; ++ci) {
        const jpeg_component_info &component = coding.comp_info[ci];
        const int blocks = ceilDiv(rect.width * component.h_samp_factor, coding.max_h_samp_factor * DCTSIZE);
        plain.rowOf.emplace_back(std::size_t(std::max(1, blocks)), plainBlock[std::size_t(ci)]);
    }
    return plain;
}

// ---- the framed file ------------------------------------------------------------

struct FramedJpeg {
    std::uint8_t *data;
    std::size_t length;
};

FramedJpeg encodeFrame(jpeg_decompress_struct &photo, jvirt_barray_ptr *photoArrays, const Layout &layout,
                       const PixworkFrame &frame, const std::optional<vips::VImage> &overlay,
                       const std::vector<JpegMarker> &markers, std::size_t photoSize) {
    Encoder encoder(photoSize + photoSize / 4);
    copyPhotoCoding(photo, encoder.info, layout.turn.transpose, frame.canvasWidth, frame.canvasHeight);
    encoder.info.write_JFIF_header = writesJfifMarker(photo.saw_JFIF_marker, markers);
    copyPhotoEntropyCoding(photo, encoder.info);
    std::vector<OutputComponent> components = componentsOf(encoder.info, frame.canvasWidth, frame.canvasHeight);

    std::optional<PlacedImage> photoRows;
    if (layout.copiedHeight < layout.photoHeight) {
        photoRows =
            PlacedImage{lastRowsPixels(photo, photoArrays, layout), layout.photoX, layout.photoY + layout.copiedHeight};
    }
    // Parts the overlay and the photo's last rows leave alone are the
    // canvas's colour: coded once, one block per component, and repeated.
    std::vector<EncodedRect> rects;
    std::vector<PlainRect> plainRects;
    std::vector<CodedBlock> plainBlock;
    for (const PixelRect &frameRect : frameRects(layout, frame)) {
        for (const auto &[rect, plain] : plainAndDrawnParts(frameRect, layout, photoRows, overlay, frame)) {
            if (!plain) {
                rects.push_back(encodeRect(rect, rectPixels(rect, photoRows, overlay, frame), encoder.info));
                continue;
            }
            if (plainBlock.empty()) {
                const PixelRect oneBlock{0, 0, layout.mcuWidth, layout.mcuHeight};
                EncodedRect coded = encodeRect(oneBlock, rectPixels(oneBlock, std::nullopt, std::nullopt, frame),
                                               encoder.info);
                for (int ci = 0; ci < encoder.info.num_components; ++ci) {
                    const JBLOCKROW first = rowsOf(coded.decoder->info, coded.arrays[ci], 1)[0];
                    CodedBlock block;
                    std::memcpy(block.coefficients, first[0], sizeof(JBLOCK));
                    plainBlock.push_back(block);
                }
            }
            plainRects.push_back(plainBlocks(rect, plainBlock, encoder.info));
        }
    }
    photoRows.reset();

    auto blockTurn = std::make_shared<const BlockTurn>(layout.turn);
    for (int ci = 0; ci < encoder.info.num_components; ++ci) {
        const jpeg_component_info &out = encoder.info.comp_info[ci];
        OutputComponent &component = components[std::size_t(ci)];
        const int blocksPerMcuX = out.h_samp_factor, blocksPerMcuY = out.v_samp_factor;
        const jpeg_component_info &stored = photo.comp_info[ci];

        BlockSource photoSource;
        photoSource.x = layout.photoX / layout.mcuWidth * blocksPerMcuX;
        photoSource.y = layout.photoY / layout.mcuHeight * blocksPerMcuY;
        photoSource.width = int(layout.turn.transpose ? stored.height_in_blocks : stored.width_in_blocks);
        const int photoBlockRows = int(layout.turn.transpose ? stored.width_in_blocks : stored.height_in_blocks);
        photoSource.height = layout.copiedHeight == layout.photoHeight
                                 ? photoBlockRows
                                 : layout.copiedHeight / layout.mcuHeight * blocksPerMcuY;
        photoSource.rows = rowsOf(photo, photoArrays[ci], int(stored.height_in_blocks));
        photoSource.turn = layout.turn;
        photoSource.blockTurn = blockTurn;
        component.sources.push_back(std::move(photoSource));

        for (PlainRect &plain : plainRects) {
            const jpeg_component_info &outComponent = encoder.info.comp_info[ci];
            BlockSource source;
            source.x = plain.rect.x / layout.mcuWidth * blocksPerMcuX;
            source.y = plain.rect.y / layout.mcuHeight * blocksPerMcuY;
            source.width = int(plain.rowOf[std::size_t(ci)].size());
            source.height = ceilDiv(plain.rect.height * outComponent.v_samp_factor,
                                    encoder.info.max_v_samp_factor * DCTSIZE);
            source.rows.assign(std::size_t(source.height),
                               reinterpret_cast<JBLOCKROW>(plain.rowOf[std::size_t(ci)].data()));
            component.sources.push_back(std::move(source));
        }
        for (EncodedRect &encoded : rects) {
            const jpeg_component_info &rectComponent = encoded.decoder->info.comp_info[ci];
            BlockSource source;
            source.x = encoded.rect.x / layout.mcuWidth * blocksPerMcuX;
            source.y = encoded.rect.y / layout.mcuHeight * blocksPerMcuY;
            source.width = int(rectComponent.width_in_blocks);
            source.height = int(rectComponent.height_in_blocks);
            source.rows = rowsOf(encoded.decoder->info, encoded.arrays[ci], source.height);
            component.sources.push_back(std::move(source));
        }
    }
    auto [data, length] = writeBlocks(encoder, components, markers);
    return {data, length};
}

// ---- the photo's entropy-coded data copied ---------------------------------------

void appendMarker(std::vector<std::uint8_t> &out, int code, const std::uint8_t *payload, std::size_t length) {
    out.insert(out.end(),
               {0xFF, std::uint8_t(code), std::uint8_t((length + 2) >> 8), std::uint8_t((length + 2) & 0xFF)});
    out.insert(out.end(), payload, payload + length);
}

bool startsWith(const std::uint8_t *data, std::size_t length, std::string_view prefix) {
    return length >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// The framed file's header: the photo's JFIF and Adobe markers, the
// metadata markers, then the photo's tables, frame header (with the canvas's
// height) and scan header. Nothing for a header this copy does not know.
std::optional<std::vector<std::uint8_t>> framedHeader(const std::uint8_t *data, std::size_t scanStart, int canvasHeight,
                                                      const std::vector<JpegMarker> &markers) {
    std::vector<std::uint8_t> leading, tables;
    bool sawFrame = false, sawScan = false;
    std::size_t pos = 2;
    while (pos < scanStart && !sawScan) {
        if (data[pos] != 0xFF) return std::nullopt;
        while (pos < scanStart && data[pos] == 0xFF) ++pos;
        if (pos + 2 >= scanStart) return std::nullopt;
        const int code = data[pos];
        const std::size_t length = std::size_t(data[pos + 1]) << 8 | data[pos + 2];
        const std::size_t end = pos + 1 + length;
        if (length < 2 || end > scanStart) return std::nullopt;
        const std::uint8_t *payload = data + pos + 3;
        const std::size_t payloadLength = length - 2;
        if (code == 0xE0 && startsWith(payload, payloadLength, {"JFIF\0", 5})) {
            appendMarker(leading, code, payload, payloadLength);
        } else if (code == 0xEE && startsWith(payload, payloadLength, "Adobe")) {
            appendMarker(leading, code, payload, payloadLength);
        } else if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) {
            // the metadata comes from the carrier; comments and other blocks are left out
        } else if (code == 0xC0 || code == 0xC1) {
            if (payloadLength < 6) return std::nullopt;
            std::vector<std::uint8_t> frameHeader(payload, payload + payloadLength);
            frameHeader[1] = std::uint8_t(canvasHeight >> 8);
            frameHeader[2] = std::uint8_t(canvasHeight & 0xFF);
            appendMarker(tables, code, frameHeader.data(), frameHeader.size());
            sawFrame = true;
        } else if (code == 0xC4 || code == 0xDB || code == 0xDD) {
            appendMarker(tables, code, payload, payloadLength);
        } else if (code == 0xDA) {
            if (end != scanStart) return std::nullopt;
            appendMarker(tables, code, payload, payloadLength);
            sawScan = true;
        } else {
            return std::nullopt;
        }
        pos = end;
    }
    if (!sawFrame || !sawScan) return std::nullopt;
    std::vector<std::uint8_t> header = {0xFF, 0xD8};
    header.insert(header.end(), leading.begin(), leading.end());
    for (const JpegMarker &marker : markers)
        appendMarker(header, marker.code, marker.payload.data(), marker.payload.size());
    header.insert(header.end(), tables.begin(), tables.end());
    return header;
}


// The white band below an upright baseline photo on its block grid, its
// photo's entropy-coded data copied as it is; nothing when the photo is not
// such a one (the coefficient path frames it then).
std::optional<FramedJpeg> copiedEntropyFrame(jpeg_decompress_struct &photo, const std::uint8_t *data, std::size_t size,
                                             const Layout &layout, const PixworkFrame &frame,
                                             const std::optional<vips::VImage> &overlay,
                                             const std::vector<JpegMarker> &markers) {
    if (frame.frameTemplate != PIXWORK_FRAME_BOTTOM || layout.turn.turns() || layout.photoX != 0 ||
        layout.photoY != 0 || layout.copiedHeight != layout.photoHeight || frame.canvasWidth != layout.photoWidth ||
        frame.canvasHeight <= layout.photoHeight || photo.restart_interval != 0 || !selectsTablesInRange(photo) ||
        !photoTablesServe(photo))
        return std::nullopt;
    // A sequential scan codes every coefficient at full precision; libjpeg
    // checks this when it starts a scan, which this copy never lets it do.
    if (photo.Ss != 0 || photo.Se != DCTSIZE2 - 1 || photo.Ah != 0 || photo.Al != 0) return std::nullopt;
    const bool interleaved = photo.comps_in_scan > 1;
    const int mcusPerRow = ceilDiv(layout.photoWidth, layout.mcuWidth);
    BaselineScan scan;
    for (int ci = 0; ci < photo.comps_in_scan; ++ci) {
        const jpeg_component_info &component = *photo.cur_comp_info[ci];
        scan.components.push_back({interleaved ? component.h_samp_factor : 1, interleaved ? component.v_samp_factor : 1,
                                   photo.dc_huff_tbl_ptrs[component.dc_tbl_no],
                                   photo.ac_huff_tbl_ptrs[component.ac_tbl_no]});
    }
    const jpeg_component_info &first = *photo.cur_comp_info[0];
    scan.mcus = interleaved ? std::size_t(mcusPerRow) * std::size_t(ceilDiv(layout.photoHeight, layout.mcuHeight))
                            : std::size_t(first.width_in_blocks) * first.height_in_blocks;
    const std::size_t scanStart = checkingSourceOffset(photo);
    const std::optional<ScanEnd> end = walkBaselineScan(data, size, scanStart, scan);
    if (!end) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> header = framedHeader(data, scanStart, frame.canvasHeight, markers);
    if (!header) return std::nullopt;

    Encoder coding(0);
    copyPhotoCoding(photo, coding.info, false, frame.canvasWidth, frame.canvasHeight);
    const PixelRect bandRect{0, layout.photoHeight, frame.canvasWidth, frame.canvasHeight - layout.photoHeight};
    EncodedRect band = encodeRect(bandRect, rectPixels(bandRect, std::nullopt, overlay, frame), coding.info);
    jpeg_decompress_struct &bandInfo = band.decoder->info;
    std::vector<std::vector<JBLOCKROW>> bandRows;
    for (int ci = 0; ci < photo.comps_in_scan; ++ci) {
        const jpeg_component_info &component = bandInfo.comp_info[photo.cur_comp_info[ci]->component_index];
        const int rows = ceilDiv(int(component.height_in_blocks), component.v_samp_factor) * component.v_samp_factor;
        bandRows.push_back(rowsOf(bandInfo, band.arrays[component.component_index], rows));
    }

    std::vector<std::uint8_t> out;
    out.reserve(header->size() + size + size / 8);
    out.insert(out.end(), header->begin(), header->end());
    out.insert(out.end(), data + scanStart, data + scanStart + end->wholeBytes);
    HuffmanBlockWriter writer(out, *end);
    std::array<int, 4> lastDc = end->lastDc;
    auto codeBlock = [&](int ci, int x, int y) {
        return writer.block(bandRows[std::size_t(ci)][std::size_t(y)][x], lastDc[std::size_t(ci)],
                            *scan.components[std::size_t(ci)].dc, *scan.components[std::size_t(ci)].ac);
    };
    if (interleaved) {
        const int mcuRows = ceilDiv(bandRect.height, layout.mcuHeight);
        for (int mcuY = 0; mcuY < mcuRows; ++mcuY) {
            for (int mcuX = 0; mcuX < mcusPerRow; ++mcuX) {
                for (int ci = 0; ci < photo.comps_in_scan; ++ci) {
                    const ScanComponent &component = scan.components[std::size_t(ci)];
                    for (int v = 0; v < component.v; ++v) {
                        for (int h = 0; h < component.h; ++h) {
                            if (!codeBlock(ci, mcuX * component.h + h, mcuY * component.v + v)) return std::nullopt;
                        }
                    }
                }
            }
        }
    } else {
        const jpeg_component_info &component = bandInfo.comp_info[first.component_index];
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) {
                if (!codeBlock(0, int(x), int(y))) return std::nullopt;
            }
        }
    }
    writer.finish();
    out.insert(out.end(), {0xFF, 0xD9});
    auto *bytes = static_cast<std::uint8_t *>(std::malloc(out.size()));
    if (!bytes) throw std::bad_alloc();
    std::memcpy(bytes, out.data(), out.size());
    return FramedJpeg{bytes, out.size()};
}

}  // namespace

std::string FramePlan::text() const {
    switch (path) {
        case FramePath::Lossless:
            return "lossless";
        case FramePath::LosslessTurned:
            return "lossless-turned";
        case FramePath::Reencode:
            break;
    }
    return "reencode: " + reason;
}

FramePlan planLosslessFrame(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame, int orientation) {
    if (frame.encoding == PIXWORK_ENCODING_REENCODE) return {FramePath::Reencode, "re-encoding chosen"};
    if (frame.frameTemplate == PIXWORK_FRAME_BLUR) return {FramePath::Reencode, "blur card"};
    if (!data || size < 3 || data[0] != 0xFF || data[1] != 0xD8) return {FramePath::Reencode, "not a JPEG"};
    try {
        Decoder decoder(data, std::size_t(size));
        jpeg_read_header(&decoder.info, TRUE);
        // The photo's own data holds it at its own size and quality alone.
        const bool sidesSwapped = orientation >= 5 && orientation <= 8;
        const PhotoSize own{int(sidesSwapped ? decoder.info.image_height : decoder.info.image_width),
                            int(sidesSwapped ? decoder.info.image_width : decoder.info.image_height)};
        if (framedPhotoSize(frame, own) != own) return {FramePath::Reencode, "resized"};
        if (const int quality = framedQuality(frame); quality != 100) {
            return {FramePath::Reencode, "quality " + std::to_string(quality)};
        }
        auto [layout, reason] = layoutFor(decoder.info, orientation, frame);
        if (!layout) return {FramePath::Reencode, reason};
        if (std::optional<std::string> fault =
                quantizationFault(decoder.info, quantizationTablesInUse(data, std::size_t(size))))
            return {FramePath::Reencode, *fault};
        return {layout->turn.turns() ? FramePath::LosslessTurned : FramePath::Lossless, {}};
    } catch (const JpegFailure &failure) {
        return {FramePath::Reencode, std::string("unreadable JPEG header: ") + failure.what()};
    }
}

std::optional<EncodedBytes> renderLosslessFrame(const std::uint8_t *data, std::int32_t size, const PixworkFrame &frame,
                                                int orientation, const std::optional<vips::VImage> &overlay,
                                                const vips::VImage &carrier, std::string &fallbackReason) {
    FramePlan plan = planLosslessFrame(data, size, frame, orientation);
    if (plan.path == FramePath::Reencode) {
        fallbackReason = plan.reason;
        return std::nullopt;
    }
    try {
        Decoder photo(data, std::size_t(size));
        jpeg_read_header(&photo.info, TRUE);
        auto [layout, reason] = layoutFor(photo.info, orientation, frame);
        if (!layout) {
            fallbackReason = reason;
            return std::nullopt;
        }
        if (overlayCoversPhoto(overlay, frame, *layout)) {
            fallbackReason = "texts or logo over the photo";
            return std::nullopt;
        }
        std::vector<JpegMarker> markers = metadataMarkers(carrier);
        std::optional<FramedJpeg> copied =
            copiedEntropyFrame(photo.info, data, std::size_t(size), *layout, frame, overlay, markers);
        FramedJpeg framed{};
        if (copied) {
            framed = *copied;
        } else {
            jvirt_barray_ptr *arrays = jpeg_read_coefficients(&photo.info);
            checkLatchedQuantization(photo.info);
            framed = encodeFrame(photo.info, arrays, *layout, frame, overlay, markers, std::size_t(size));
        }
        if (framed.length > std::size_t(INT32_MAX)) {
            std::free(framed.data);
            fallbackReason = "framed file too large";
            return std::nullopt;
        }
        return EncodedBytes{framed.data, std::int32_t(framed.length)};
    } catch (const UnusableQuantization &fault) {
        fallbackReason = fault.what();
    } catch (const JpegFailure &failure) {
        fallbackReason = std::string("JPEG data: ") + failure.what();
    } catch (const vips::VError &error) {
        fallbackReason = std::string("frame pixels: ") + error.what();
    }
    return std::nullopt;
}

}  // namespace pixwork
