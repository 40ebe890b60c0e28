/*
 * Reads JPEG files back as quantized DCT blocks, compares them block by block, and wraps the
 * engine's frame calls for the tests. A test lays out a frame with bandFrame, paints its bars with
 * overlayFor and renders with callRender; the result and a reference, the photo itself or
 * jpegtran's turn of it, then go through readCoefficients and differingBlocks. The comparison
 * stays in the coefficient domain, so a block that was decoded and encoded again shows up even
 * when its pixels look the same. markerOffset and scanDataOffset locate places in the raw bytes
 * for tests that damage a file on purpose.
 */
#include "jpeg_test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace jpeg_test_files {

// ---- reading coefficients -----------------------------------------------------

namespace {

// The file handed to libjpeg a few bytes at a time, as a slow reader would:
// its checking Huffman decoder then judges every code (its fast one, which
// needs a long buffer, puts a zero in place of a bad code without a word).
struct TrickleSource {
    // Must stay the first member: libjpeg gets a pointer to the manager alone, and the callbacks
    // cast that pointer back to the whole TrickleSource.
    jpeg_source_mgr manager{};
    const Bytes *file = nullptr;
    std::size_t next = 0;

    static boolean fill(j_decompress_ptr info) {
        auto *self = reinterpret_cast<TrickleSource *>(info->src);
        static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
        if (self->next >= self->file->size()) {
            // Under readCoefficients a warning throws, so a file that ends too soon stops here.
            // The made-up end marker below serves an error manager that lets warnings pass, and
            // keeps libjpeg from asking for input for ever.
            WARNMS(info, JWRN_JPEG_EOF);
            self->manager.next_input_byte = kEnd;
            self->manager.bytes_in_buffer = 2;
            return TRUE;
        }
        // A file of 150 bytes arrives as 64, 64 and 22. The pointer goes straight into the
        // caller's bytes, which must outlive the source.
        const std::size_t length = std::min<std::size_t>(64, self->file->size() - self->next);
        self->manager.next_input_byte = self->file->data() + self->next;
        self->manager.bytes_in_buffer = length;
        self->next += length;
        return TRUE;
    }
    static void skip(j_decompress_ptr info, long count) {
        auto *self = reinterpret_cast<TrickleSource *>(info->src);
        // A skip may be longer than what is buffered: with 30 bytes left, skipping 100 drops 30,
        // refills and drops 64, refills again and steps over the last 6. A count equal to the
        // buffer empties it, and libjpeg's next read refills it.
        while (count > long(self->manager.bytes_in_buffer)) {
            count -= long(self->manager.bytes_in_buffer);
            fill(info);
        }
        self->manager.next_input_byte += count;
        self->manager.bytes_in_buffer -= std::size_t(count);
    }

    explicit TrickleSource(const Bytes &jpeg) : file(&jpeg) {
        // Nothing to prepare: the zeroed manager holds no bytes, so libjpeg's first read calls
        // fill.
        manager.init_source = [](j_decompress_ptr) {};
        manager.fill_input_buffer = fill;
        manager.skip_input_data = skip;
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = [](j_decompress_ptr) {};
    }
};

}  // namespace

Coefficients readCoefficients(const Bytes &jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // libjpeg requires that error_exit does not return. The exception leaves through libjpeg's own
    // frames and reaches the catch below, which frees the decompressor.
    errors.error_exit = throwOnError;
    // libjpeg reports warnings with level -1 and trace messages with 0 or more, so warnings throw
    // and traces are dropped.
    errors.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) throwOnError(common);
    };
    jpeg_create_decompress(&info);
    Coefficients result;
    try {
        TrickleSource source(jpeg);
        info.src = &source.manager;
        jpeg_read_header(&info, TRUE);
        // Reads every scan without dequantizing. The arrays live in info's memory pool, so all
        // that is needed must be copied out before info is destroyed.
        jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
        result.width = int(info.image_width);
        result.height = int(info.image_height);
        result.progressive = info.progressive_mode;
        for (int ci = 0; ci < info.num_components; ++ci) {
            const jpeg_component_info &c = info.comp_info[ci];
            Component component{c.h_samp_factor, c.v_samp_factor, int(c.width_in_blocks), int(c.height_in_blocks),
                                {}, {}};
            component.quant.assign(c.quant_table->quantval, c.quant_table->quantval + DCTSIZE2);
            for (JDIMENSION row = 0; row < c.height_in_blocks; ++row) {
                // One row per access, for reading, since libjpeg limits how many rows a single
                // access may cover; the pointer holds until the next access. The stored row can be
                // padded to whole MCUs: a luma row 81 pixels wide at 2x2 sampling has 11 blocks
                // stored as 12, and the copy takes the 11.
                JBLOCKARRAY rows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[ci],
                                                                   row, 1, FALSE);
                const JCOEF *first = rows[0][0];
                component.blocks.insert(component.blocks.end(), first, first + c.width_in_blocks * DCTSIZE2);
            }
            result.components.push_back(std::move(component));
        }
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
    return result;
}

// The blocks of photo's component lying in the framed file at block (x0, y0)
// and covering rows x columns, the same: the count of differing blocks.
int differingBlocks(const Component &framed, const Component &photo, int x0, int y0, int columns, int rows) {
    // A block counts once however many of its 64 coefficients differ. The area must lie inside
    // both components, as block() checks no bounds; an area of no rows or columns gives 0 without
    // comparing anything.
    int differing = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            if (std::memcmp(framed.block(x0 + x, y0 + y), photo.block(x, y), DCTSIZE2 * sizeof(JCOEF)) != 0)
                ++differing;
        }
    }
    return differing;
}

// ---- the independent turn ---------------------------------------------------------

Bytes turnedByJpegtran(const Bytes &jpeg, int orientation) {
    // Indexed directly by the EXIF orientation, which must be 0 to 8: orientation 6 picks the turn
    // by 90 degrees.
    static const char *const kArguments[] = {"",
                                             "",
                                             "-flip horizontal",
                                             "-rotate 180",
                                             "-flip vertical",
                                             "-transpose",
                                             "-rotate 90",
                                             "-transverse",
                                             "-rotate 270"};
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(orientation);
    const auto input = dir / ("lossless-in-" + tag + ".jpg"), output = dir / ("lossless-out-" + tag + ".jpg");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // jpegtran opens the file.
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char *>(jpeg.data()), std::streamsize(jpeg.size()));
    // With -perfect jpegtran fails where edge blocks could not be turned, and -copy none drops the
    // EXIF orientation, so the result is not turned a second time. After a failure the returned
    // bytes are normally empty, and readCoefficients throws on those.
    const std::string command = "jpegtran -perfect -copy none " + std::string(kArguments[orientation]) + " -outfile '" +
                                output.string() + "' '" + input.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    Bytes turned((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    return turned;
}

// ---- the engine ---------------------------------------------------------------------

EngineAnswer callRender(const Bytes &photo, const PixworkFrame &frame, const Bytes &overlay) {
    EngineAnswer answer;
    char *message = nullptr;
    answer.image.reset(renderFramedPhoto(photo.data(), int32_t(photo.size()), &frame,
                                         overlay.empty() ? nullptr : overlay.data(), int32_t(overlay.size()),
                                         &answer.length, &message));
    takeStrings(answer, message, nullptr);
    return answer;
}

std::string planOf(const Bytes &photo, const PixworkFrame &frame) {
    char *message = nullptr;
    char *plan = planFramedPhoto(photo.data(), int32_t(photo.size()), &frame, &message);
    // Copies the text before both C strings are freed; free accepts the null of whichever was not
    // set.
    std::string text = plan ? plan : std::string("null: ") + (message ? message : "");
    std::free(plan);
    std::free(message);
    return text;
}

// A band below the photo (and a border around it when border > 0), with a
// raw overlay of dark text-like bars in the band.
PixworkFrame bandFrame(int width, int height, int band, int border) {
    // bandFrame(96, 64, 12, 16) gives a 128 x 92 canvas with the photo at (16, 16) and a 48 x 6
    // overlay at (12, 83). The border is added once to the height, since the band takes its place
    // below the photo.
    PixworkFrame frame{};
    frame.frameTemplate = border > 0 ? PIXWORK_FRAME_AROUND : PIXWORK_FRAME_BOTTOM;
    frame.canvasWidth = width + 2 * border;
    frame.canvasHeight = height + border + band;
    frame.photoX = frame.photoY = border;
    frame.overlayX = width / 8;
    frame.overlayY = border + height + band / 4;
    frame.overlayWidth = width / 2;
    frame.overlayHeight = band / 2;
    return frame;
}

Bytes overlayFor(const PixworkFrame &frame) {
    Bytes rgba(std::size_t(frame.overlayWidth) * std::size_t(frame.overlayHeight) * 4, 0);
    for (int y = 0; y < frame.overlayHeight; ++y) {
        for (int x = 0; x < frame.overlayWidth; ++x) {
            std::uint8_t *p = &rgba[(std::size_t(y) * std::size_t(frame.overlayWidth) + std::size_t(x)) * 4];
            p[0] = p[1] = p[2] = 20;
            // Bars six pixels wide: columns 0 to 5 are opaque, 6 to 11 transparent, and so on.
            p[3] = (x / 6) % 2 == 0 ? 255 : 0;
        }
    }
    return rgba;
}


std::size_t markerOffset(const Bytes &jpeg, std::uint8_t code) {
    // Starts after the two SOI bytes and compares byte pairs, without following segment lengths.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    }
    return jpeg.size();
}


std::size_t scanDataOffset(const Bytes &jpeg) {
    const std::size_t sos = markerOffset(jpeg, 0xDA);
    // The file must hold an SOS marker. Its length field counts itself but not the marker: for
    // three components it is 12, so the data starts 14 bytes after the marker.
    return sos + 2 + (std::size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
}

}  // namespace jpeg_test_files
